#include "ComboBox.h"

#include "platform/core/Format.h"
#include "platform/core/PrintableText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyledItemDelegate>

namespace {

constexpr int descriptionRole = Qt::UserRole + 1;

QString ListText(const QString& Text, const QString& Description)
{
    return Description.isEmpty() ? Text : Text + QStringLiteral(" \u2014 ") + Description;
}

// Draws each entry of the open list with its description beside it.
class DescribedItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        Option->text = ListText(Option->text, Index.data(descriptionRole).toString());
    }
};

// The combo box widget: its open list is made wide enough for the descriptions.
class ComboBoxWidget : public QComboBox {
public:
    ComboBoxWidget() { setItemDelegate(new DescribedItemDelegate(this)); }

    void showPopup() override
    {
        QAbstractItemView* list = view();
        list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth());
        QComboBox::showPopup();
    }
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
    box->setItemData(Index, QString::fromStdString(ItemListText(Index)), Qt::ToolTipRole);
}

std::string TComboBox::ItemListText(int Index) const
{
    auto* box = static_cast<QComboBox*>(Widget());
    return ListText(box->itemText(Index), box->itemData(Index, descriptionRole).toString()).toStdString();
}
