// TAboutBox: the modal About dialog with the version and the usage counters.
#pragma once

#include <string>

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class Registrator;

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* owner);

    // "Vuma! local executions / image loads: s / o" from the store (missing counters are 0).
    static std::string StatsText(Registrator* store);

    QLabel* ProgramNameLabel = nullptr;
    QLabel* EditionID = nullptr;
    QLabel* StatsLabel = nullptr;
    QLabel* LogoImage = nullptr;
    QPlainTextEdit* InfoMemo = nullptr;
    QPushButton* OKButton = nullptr;
};
