#include "viewer/tool_window.h"

ToolWindow::ToolWindow(const char* caption, int client_width, int client_height)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QString::fromUtf8(caption));
    resize(client_width, client_height);
    setAttribute(Qt::WA_QuitOnClose, false);
}
