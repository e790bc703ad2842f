// The frame every tool window shares: a stay-on-top tool window beside the
// main window, hidden at creation, neither keeping the program alive nor
// ending it.
#pragma once

#include <string>

#include <QWidget>

class QCloseEvent;

class ToolWindow : public QWidget {
public:
    explicit ToolWindow(const char* caption, int client_width, int client_height);
};
