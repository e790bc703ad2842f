/*
 * Shows a modal list of source names and returns the index of the accepted row. The Select button
 * and a double click both end in the dialog's accept slot, and once exec returns, the list's
 * current row is read as the answer.
 */
#include "platform/twain_dsm/select_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace twain_stand_in {

int RunSelectDialog(const std::vector<std::string>& names, int preselected) {
    // Widgets need a QApplication, so a process with only a QCoreApplication, or with an empty
    // list, gets the same -1 as a cancel.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || names.empty()) return -1;
    QDialog dialog;
    dialog.setObjectName("twain_select_source");
    dialog.setWindowTitle("Select Source");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Sources:", &dialog));
    auto* list = new QListWidget(&dialog);
    list->setObjectName("sources");
    for (const std::string& name : names) list->addItem(QString::fromStdString(name));
    if (preselected >= 0 && preselected < static_cast<int>(names.size())) list->setCurrentRow(preselected);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton("Select", QDialogButtonBox::AcceptRole)->setObjectName("select");
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("cancel");
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted) return -1;
    // Rows were added in the order of names, so the row is an index into it.
    return list->currentRow();
}

}  // namespace twain_stand_in
