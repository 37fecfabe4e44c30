#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace views {

// The bar under a text pane that finds in it: a field, "Match case", what was found
// and a close button. Typing or switching the option asks for a new search; Enter goes
// to the next (older) match and Shift+Enter to the previous (newer) one; Escape or the
// button hides the bar. It knows nothing of what it searches.
class FindBar : public QWidget {
public:
    explicit FindBar(QWidget* Parent = nullptr);

    // The text or the option changed; an empty text ends the search.
    std::function<void(const QString& Text, bool MatchCase)> OnSearch;
    // Enter (Older) or Shift+Enter.
    std::function<void(bool Older)> OnStep;
    // The bar has hidden itself.
    std::function<void()> OnClose;

    // Shows the bar, or brings the focus back to it, with its text selected.
    void Open();
    // Says "n of m" for the Current'th match of Count (the newest being 0), or "No
    // matches"; Note follows in brackets.
    void ShowCount(int Current, int Count, const QString& Note = {});
    // Asks for the search the field and the option stand for.
    void SearchAgain();

    QLineEdit* Field() const { return FField; }
    QCheckBox* MatchCase() const { return FMatchCase; }
    QToolButton* CloseButton() const { return FClose; }
    QString Status() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Close();

    QLineEdit* FField = nullptr;
    QCheckBox* FMatchCase = nullptr;
    QLabel* FStatus = nullptr;
    QToolButton* FClose = nullptr;
};

} // namespace views
