// The file chooser: answered through the application's hook, and as Qt's own dialog
// driven like a user would.
#include "platform/gui/Application.h"
#include "platform/gui/SaveDialog.h"

#include "TemporaryDirectory.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// The hook sees the dialog's settings and writes its answer back into the dialog, and Execute
// returns what the hook returns.
TEST(SaveDialog, TheApplicationsHookAnswersInsteadOfTheDialog)
{
    TSaveDialog dialog(nullptr);
    dialog.SetTitle("Capture to file");
    dialog.SetFileName("old.log");
    dialog.SetCheckBoxCaption("Append to an existing file");
    std::string seen;
    Application->SaveDialogHook = [&](TSaveDialog& Shown) {
        seen = Shown.Title() + "|" + Shown.FileName() + "|" + Shown.CheckBoxCaption();
        Shown.SetFileName("/tmp/new.log");
        Shown.SetChecked(true);
        return true;
    };
    const bool chosen = dialog.Execute();
    // Cleared before the checks, so the following tests run Qt's dialog and not this hook.
    Application->SaveDialogHook = nullptr;
    EXPECT_TRUE(chosen);
    EXPECT_EQ(seen, "Capture to file|old.log|Append to an existing file");
    EXPECT_EQ(dialog.FileName(), "/tmp/new.log");
    EXPECT_TRUE(dialog.Checked());
}

// Qt's dialog, driven through its widgets: tick the box or not, type a name, press
// Save, and answer a question about replacing the file if one comes.
struct ChooseCase {
    // Tick: whether the box gets ticked. Exists: whether the file is made beforehand. Asked:
    // whether a question about replacing it must come.
    const char* Name;
    bool Tick;
    bool Exists;
    bool Asked;
};

std::ostream& operator<<(std::ostream& out, const ChooseCase& c)
{
    return out << c.Name;
}

class SaveDialogChoice : public testing::TestWithParam<ChooseCase> {};

TEST_P(SaveDialogChoice, GivesTheFileAndTheBoxAndAsksOnlyBeforeReplacing)
{
    const ChooseCase& c = GetParam();
    TemporaryDirectory directory;
    // A fresh directory per case, so Exists alone decides whether the file is there.
    const fs::path file = directory.Path() / "nmea.log";
    if (c.Exists)
        std::ofstream(file) << "old";

    TSaveDialog dialog(nullptr);
    dialog.SetTitle("Capture to file");
    dialog.SetCheckBoxCaption("Append to an existing file");
    bool sawDialog = false;
    bool asked = false;
    // Polls every 10 ms from inside Execute's modal loop and answers whichever modal window is up.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            asked = true;
            // Any question is answered Yes, so the replace goes ahead and the case records that a
            // question came.
            box->button(QMessageBox::Yes)->click();
        } else if (auto* chooser = qobject_cast<QFileDialog*>(modal); chooser && !sawDialog) {
            sawDialog = true;
            EXPECT_EQ(chooser->windowTitle(), "Capture to file");
            // Qt's own widget dialog is required, since findChild could not reach the parts of a
            // platform dialog.
            EXPECT_TRUE(chooser->testOption(QFileDialog::DontUseNativeDialog));
            auto* tick = chooser->findChild<QCheckBox*>();
            ASSERT_NE(tick, nullptr);
            EXPECT_EQ(tick->text(), "Append to an existing file");
            EXPECT_TRUE(tick->isVisible());
            tick->setChecked(c.Tick);
            // fileNameEdit is the object name of the name field in Qt's widget-based file dialog.
            auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(file.string()));
            // Accepted through the event queue, so the current tick returns first and any replace
            // question appears on a later tick.
            QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
        }
    });
    driver.start(10);
    const bool chosen = dialog.Execute();
    driver.stop();
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(chosen);
    // Compared as paths, element by element, not as raw strings.
    EXPECT_EQ(fs::path(dialog.FileName()), file);
    EXPECT_EQ(dialog.Checked(), c.Tick);
    EXPECT_EQ(asked, c.Asked);
}

// Leaving Append unticked on an existing file brings a replace question; ticking it brings none.
INSTANTIATE_TEST_SUITE_P(Choices, SaveDialogChoice,
                         testing::Values(ChooseCase{"ANewFile", false, false, false},
                                         ChooseCase{"AnExistingFileToReplace", false, true, true},
                                         ChooseCase{"AnExistingFileToAppendTo", true, true, false}),
                         [](const auto& info) { return info.param.Name; });

TEST(SaveDialog, CancelLeavesTheNameAndTheBoxAsTheyWere)
{
    TSaveDialog dialog(nullptr);
    dialog.SetFileName("/tmp/kept.log");
    dialog.SetCheckBoxCaption("Append to an existing file");
    dialog.SetChecked(true);
    // Fires inside Execute's loop, unticks the box and cancels; neither change may reach the
    // TSaveDialog.
    QTimer::singleShot(0, [] {
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            if (auto* tick = chooser->findChild<QCheckBox*>())
                tick->setChecked(false);
            chooser->reject();
        }
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), "/tmp/kept.log");
    EXPECT_TRUE(dialog.Checked());
}

} // namespace
