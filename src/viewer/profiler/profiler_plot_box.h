// The profiler's plot widget: paints the model's plot off screen and copies
// it in one operation, and hands the mouse to the model's plot rules.
#pragma once

#include <QWidget>
#include <functional>

namespace profiler {
class ProfilerModel;
}

class ProfilerPlotBox : public QWidget {
public:
    explicit ProfilerPlotBox(QWidget* parent = nullptr);

    // Set by the owner once the model exists; the box does nothing before.
    // A failure of the model's handlers is shown to the program's messages.
    profiler::ProfilerModel* model = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    template <class F>
    void Guard(F&& f);
};

// Runs handler at every double click on widget (the plot range fields).
void OnDoubleClick(QWidget* widget, std::function<void()> handler);
