/*
 * A list with a check box and an attached object per row, whose texts may hold tab-separated
 * columns. Setters working on a row raise settingByCode_ around their change, and the itemChanged
 * handler stays silent while it is raised; a tick by mouse or Space leaves it at zero and so
 * reaches OnClickCheck. The row getters and setters accept an index without a row: getters return
 * an empty value or false, setters do nothing.
 */
#include "platform/ui/CheckListBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
constexpr int ObjectRole = Qt::UserRole + 1;
}

// Draws the text in columns: each tab moves to the next TabWidth stop.
class TCheckListBox::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TCheckListBox* box) : QStyledItemDelegate(box), box_(box) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        // Rows without a tab keep the standard drawing.
        if (!text.contains('\t')) return QStyledItemDelegate::paint(p, option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // With the text emptied, the style draws background, check box and selection but no text,
        // which follows below column by column.
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        // Without a tab width, a stop is eight times the width of "x" in the row's font.
        const int stop = box_->tabWidth_ > 0 ? box_->tabWidth_ : opt.fontMetrics.horizontalAdvance('x') * 8;
        p->save();
        p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                        : QPalette::Text));
        // Comes after the choice above, so a disabled row looks disabled even when selected.
        if (!(opt.state & QStyle::State_Enabled)) p->setPen(opt.palette.color(QPalette::Disabled, QPalette::Text));
        int x = textRect.left();
        const QStringList parts = text.split('\t');
        for (int i = 0; i < parts.size(); ++i) {
            // Integer division finds the next stop, counted from the text's left edge. With stops
            // of 50 and a first part 30 wide, the second starts at 50; a part exactly 50 wide
            // sends it on to 100, so a tab moves at least one pixel.
            if (i > 0) x = textRect.left() + ((x - textRect.left()) / stop + 1) * stop;
            p->drawText(QRect(x, textRect.top(), textRect.right() - x, textRect.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, parts[i]);
            x += opt.fontMetrics.horizontalAdvance(parts[i]);
        }
        p->restore();
    }

private:
    TCheckListBox* box_;
};

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new Delegate(this));
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // itemChanged also comes for text, flags and data, not just for ticks. Rows are not
        // editable and the setters are masked by the counter, so what is left is the user's tick.
        if (settingByCode_ || !OnClickCheck) return;
        OnClickCheck(this, row(item));
    });
}

int TCheckListBox::AddItem(const QString& text, const QVariant& object) {
    ++settingByCode_;
    // Giving the list as parent inserts the item at once, so the calls below already raise
    // itemChanged and need the counter.
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(ObjectRole, object);
    --settingByCode_;
    return count() - 1;
}

void TCheckListBox::Clear() { clear(); }

QString TCheckListBox::Items(int index) const {
    auto* it = item(index);
    return it ? it->text() : QString();
}

void TCheckListBox::SetItems(int index, const QString& text) {
    ++settingByCode_;
    if (auto* it = item(index)) it->setText(text);
    --settingByCode_;
}

QVariant TCheckListBox::Objects(int index) const {
    auto* it = item(index);
    return it ? it->data(ObjectRole) : QVariant();
}

void TCheckListBox::SetObjects(int index, const QVariant& object) {
    // Storing data raises itemChanged as well, which would otherwise pass for a click.
    ++settingByCode_;
    if (auto* it = item(index)) it->setData(ObjectRole, object);
    --settingByCode_;
}

bool TCheckListBox::Checked(int index) const {
    auto* it = item(index);
    return it && it->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int index, bool checked) {
    ++settingByCode_;
    if (auto* it = item(index)) it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    --settingByCode_;
}

bool TCheckListBox::ItemEnabled(int index) const {
    auto* it = item(index);
    return it && (it->flags() & Qt::ItemIsEnabled);
}

void TCheckListBox::SetItemEnabled(int index, bool enabled) {
    ++settingByCode_;
    // Just the enabled bit changes; the row stays checkable, and SetChecked works on a disabled
    // row too.
    if (auto* it = item(index)) it->setFlags(enabled ? it->flags() | Qt::ItemIsEnabled : it->flags() & ~Qt::ItemIsEnabled);
    --settingByCode_;
}

void TCheckListBox::SetTabWidth(int pixels) {
    tabWidth_ = pixels;
    // No item changes here, so the view would not repaint by itself.
    viewport()->update();
}

void TCheckListBox::keyPressEvent(QKeyEvent* e) {
    // Space ticks the current item, as a click on its box would.
    if (e->key() == Qt::Key_Space && currentItem() && (currentItem()->flags() & Qt::ItemIsEnabled)) {
        QListWidgetItem* it = currentItem();
        // Done without raising settingByCode_, so OnClickCheck is called as for a mouse click.
        it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        e->accept();
        // Leaving here keeps the base class from handling the same key again.
        return;
    }
    QListWidget::keyPressEvent(e);
}
