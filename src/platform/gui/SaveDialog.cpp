/*
 * Runs a save dialog. An application hook, when one is set, answers in place of any dialog.
 * Otherwise Qt's own file dialog is shown modally over the main form, with an optional check box
 * that turns off the overwrite confirmation while it is checked. FFileName and FChecked are
 * written back only when the user accepts with a file selected.
 */
#include "SaveDialog.h"

#include "Application.h"
#include "Forms.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>

bool TSaveDialog::Execute()
{
    if (Application && Application->SaveDialogHook)
        return Application->SaveDialogHook(*this);

    QWidget* parent = Application && Application->MainForm() ? Application->MainForm()->Widget() : nullptr;
    QFileDialog dialog(parent, QString::fromStdString(FTitle));
    // The extra check box needs Qt's own dialog, whose layout can take it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!FFileName.empty())
        dialog.selectFile(QString::fromStdString(FFileName));

    QCheckBox* box = nullptr;
    if (!FCheckBoxCaption.empty()) {
        box = new QCheckBox(QString::fromStdString(FCheckBoxCaption), &dialog);
        box->setChecked(FChecked);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, FChecked);
        // The lambda captures the dialog by reference. The box is the dialog's child, so it cannot
        // signal after the dialog is gone.
        QObject::connect(box, &QCheckBox::toggled,
                         [&dialog](bool On) { dialog.setOption(QFileDialog::DontConfirmOverwrite, On); });
        // Qt's own dialog lays itself out on a grid: the box goes on a row of its own.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    }

    // On cancel, FFileName and FChecked keep their earlier values.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FFileName = dialog.selectedFiles().constFirst().toStdString();
    if (box)
        FChecked = box->isChecked();
    return true;
}
