// The QApplication of the benchmarks that need one, on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise. Apart from bench_util.h so the plain
// benchmarks do not need Qt.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <string>

namespace bench_util {

// Created on first use and never destroyed: Qt objects must not be destroyed
// by static destructors after main.
inline QApplication& OffscreenApp(const char* program) {
    static QApplication* app = [program] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static std::string name = program;
        static int argc = 1;
        static char* argv[] = {name.data(), nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace bench_util
