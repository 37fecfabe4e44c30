#include "Application.h"

#include "Forms.h"
#include "Graphics.h"
#include "platform/core/ExceptionHandler.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Synchronize.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QMetaObject>

#include <csignal>

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr)
{
    if (!QApplication::instance())
        FOwnedApplication = std::make_unique<QApplication>(argc, argv);
    Application = this;
    platform::SetMainThread();
    // Work that the port threads hand over runs from the event loop.
    platform::SetWakeMainThread([] {
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { platform::CheckSynchronize(); }, Qt::QueuedConnection);
    });
    // While a port connects (RunAside), the window keeps painting and timers and
    // handed-over work run; the user's input waits until the connection is made or
    // has failed, so that nothing the user does can start another open meanwhile.
    platform::SetMainThreadWait([](const std::function<bool()>& Done) {
        QEventLoop loop;
        while (!Done())
            loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    });
    platform::SetExceptionHandler([](TObject*, std::exception_ptr Error) {
        const std::string message = ExceptionMessage(Error);
        // A message box belongs on the main thread; a port thread hands it over
        // without waiting for the user to close it.
        auto show = [message] {
            if (Application)
                Application->ShowException(message);
        };
        if (platform::IsMainThread())
            show();
        else
            QMetaObject::invokeMethod(QCoreApplication::instance(), show, Qt::QueuedConnection);
    });
    InstallFontSubstitutions();
    // A capture file that is a pipe whose reader went away must fail its write, not
    // end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

TApplication::~TApplication()
{
    Destroying();
    DestroyComponents();
    platform::SetExceptionHandler(nullptr);
    platform::SetMainThreadWait(nullptr);
    platform::SetWakeMainThread(nullptr);
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    // No display name: Qt would append it to every window title on X11, and the
    // dialog's title bar must read exactly its caption.
    QApplication::setApplicationName("talmorin-terminal");
}

void TApplication::Run()
{
    if (!FMainForm)
        return;
    FMainForm->Show();
    QApplication::exec();
}

void TApplication::Terminate()
{
    QCoreApplication::quit();
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags,
                             const std::string& Detail)
{
    if (MessageBoxHook)
        return MessageBoxHook(Text, Caption, Flags);
    QMessageBox box((Flags & MB_ICONSTOP) ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QString::fromStdString(Caption), QString::fromStdString(Text), QMessageBox::Ok,
                    FMainForm ? FMainForm->Widget() : nullptr);
    // A message may quote a file name or a device's text: never read it as markup.
    box.setTextFormat(Qt::PlainText);
    if (!Detail.empty())
        box.setDetailedText(QString::fromStdString(Detail));
    box.exec();
    return IDOK;
}

void TApplication::HandleException(TObject* Sender)
{
    platform::HandleException(Sender);
}

void TApplication::ShowException(const std::string& Message)
{
    MessageBox(Message, FTitle, MB_OK | MB_ICONSTOP);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent == FMainForm)
        FMainForm = nullptr;
    TComponent::Notification(AComponent, Operation);
}

void MessageBeep(unsigned Type)
{
    if (Application && Application->BeepHook)
        Application->BeepHook(Type);
    else
        QApplication::beep();
}
