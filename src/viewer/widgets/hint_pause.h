// Tool tips stay up for a fixed time (the program's hints can be long and
// are read while the mouse rests), instead of Qt's length-based default.
#pragma once

#include <QObject>

class HintPause final : public QObject {
public:
    explicit HintPause(int milliseconds, QObject* parent = nullptr) : QObject(parent), ms_(milliseconds) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int ms_;
};
