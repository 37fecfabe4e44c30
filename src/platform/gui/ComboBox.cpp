#include "ComboBox.h"

#include "PlainToolTip.h"
#include "platform/core/Format.h"
#include "platform/core/PrintableText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLayout>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace {

constexpr int descriptionRole = Qt::UserRole + 1;

QString ListText(const QString& Text, const QString& Description)
{
    return Description.isEmpty() ? Text : Text + QStringLiteral(" \u2014 ") + Description;
}

// The widest a tool tip's lines may be at the point of Event: its screen's width less
// what the tip adds around its text.
int ToolTipWidth(const QWidget& Over, const QHelpEvent& Event)
{
    const QScreen* screen = QGuiApplication::screenAt(Event.globalPos());
    const QRect available = (screen ? screen : Over.screen())->availableGeometry();
    const int frame = Over.style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, &Over);
    return std::max(1, available.width() - 4 * (frame + 1) - 2 * QFontMetrics(QToolTip::font()).averageCharWidth());
}

// Draws each entry of the open list with its description beside it, in at most the
// width it is given: the view makes an entry as wide as its widest, never narrower.
class DescribedItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void SetWidest(int Width) { FWidest = Width; }

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(Option, Index);
        size.setWidth(std::min(size.width(), FWidest));
        return size;
    }

    // The tool tip of an entry with a description: all of it, as plain text, in lines
    // that fit the screen.
    bool helpEvent(QHelpEvent* Event, QAbstractItemView* View, const QStyleOptionViewItem& Option,
                   const QModelIndex& Index) override
    {
        const QString description = Index.data(descriptionRole).toString();
        if (Event->type() != QEvent::ToolTip || description.isEmpty())
            return QStyledItemDelegate::helpEvent(Event, View, Option, Index);
        const QString text = ListText(Index.data(Qt::DisplayRole).toString(), description);
        QToolTip::showText(Event->globalPos(), PlainToolTip(text, QToolTip::font(), ToolTipWidth(*View, *Event)),
                           View->viewport(), Option.rect);
        return true;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        Option->text = ListText(Option->text, Index.data(descriptionRole).toString());
    }

private:
    int FWidest = std::numeric_limits<int>::max();
};

// The combo box widget: its open list is made wide enough for the descriptions, but
// no wider than the screen; what does not fit is elided in the middle, so that both a
// path's start and its end stay, and the tool tip holds the whole.
class ComboBoxWidget : public QComboBox {
public:
    ComboBoxWidget() : FDelegate(new DescribedItemDelegate(this))
    {
        setItemDelegate(FDelegate);
        view()->setTextElideMode(Qt::ElideMiddle);
        view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    void showPopup() override
    {
        QAbstractItemView* list = view();
        FDelegate->SetWidest(screen()->availableGeometry().width() - AroundEntries());
        list->doItemsLayout();
        list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth());
        QComboBox::showPopup();
    }

private:
    // What the open list adds beside its entries: its frames, its margins and room for
    // a scroll bar.
    int AroundEntries() const
    {
        const QAbstractItemView* list = view();
        const QWidget* popup = list->window();
        int around = 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        if (const auto* frame = qobject_cast<const QFrame*>(popup))
            around += 2 * frame->frameWidth();
        if (popup->layout())
            around += popup->layout()->contentsMargins().left() + popup->layout()->contentsMargins().right();
        return around;
    }

    DescribedItemDelegate* FDelegate;
};

// QComboBox selects the first entry added to an empty box; a drop-down list keeps
// its selection.
template <typename Change>
void KeepingSelection(QComboBox* Box, Change&& Changing)
{
    const bool none = Box->currentIndex() < 0;
    Changing();
    if (none)
        Box->setCurrentIndex(-1);
}

} // namespace

int TComboBoxItems::Count() const
{
    return FBox->count();
}

std::string TComboBoxItems::Strings(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EStringListError(Format("List index out of bounds (%d)", {Index}));
    return FBox->itemText(Index).toStdString();
}

int TComboBoxItems::Add(const std::string& S)
{
    KeepingSelection(FBox, [&] { FBox->addItem(QString::fromStdString(S)); });
    return Count() - 1;
}

void TComboBoxItems::Clear()
{
    FBox->clear();
}

int TComboBoxItems::IndexOf(std::string_view S) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(FBox->itemText(i).toStdString(), S))
            return i;
    return -1;
}

void TComboBoxItems::Assign(const TStringList& Source)
{
    Clear();
    for (int i = 0; i < Source.Count(); ++i)
        Add(Source[i]);
}

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner, new ComboBoxWidget),
      FItems(std::make_unique<TComboBoxItems>(static_cast<QComboBox*>(Widget())))
{
    QObject::connect(static_cast<QComboBox*>(Widget()), &QComboBox::activated, [this] {
        if (OnChange)
            Guarded([this] { OnChange(this); });
    });
}

TComboBox::~TComboBox() = default;

int TComboBox::ItemIndex() const
{
    return static_cast<QComboBox*>(Widget())->currentIndex();
}

void TComboBox::SetItemIndex(int Value)
{
    static_cast<QComboBox*>(Widget())->setCurrentIndex(Value);
}

std::string TComboBox::Text() const
{
    return static_cast<QComboBox*>(Widget())->currentText().toStdString();
}

std::string TComboBox::ItemDescription(int Index) const
{
    return static_cast<QComboBox*>(Widget())->itemData(Index, descriptionRole).toString().toStdString();
}

void TComboBox::SetItemDescription(int Index, const std::string& Description)
{
    auto* box = static_cast<QComboBox*>(Widget());
    box->setItemData(Index, QString::fromStdString(PrintableText(Description)), descriptionRole);
}

std::string TComboBox::ItemListText(int Index) const
{
    auto* box = static_cast<QComboBox*>(Widget());
    return ListText(box->itemText(Index), box->itemData(Index, descriptionRole).toString()).toStdString();
}
