#include "platform/ui/PopupMenu.h"

#include <QPainter>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

TMenuItem::TMenuItem(const QString& caption, QObject* parent) : QAction(caption, parent) {
    setSeparator(caption == "-");
    connect(this, &QAction::triggered, this, [this] {
        if (OnClick) OnClick(this);
    });
}

void TMenuItem::SetCaption(const QString& caption) {
    setText(caption);
    setSeparator(caption == "-");
}

void TMenuItem::SetChecked(bool checked) {
    setCheckable(checked || isCheckable());
    setChecked(checked);
}

// Asks the menu's measure handler for the size of owner-drawn items.
class TPopupMenu::MeasureStyle : public QProxyStyle {
public:
    explicit MeasureStyle(TPopupMenu* menu) : menu_(menu) {}
    QSize sizeFromContents(ContentsType type, const QStyleOption* opt, const QSize& size,
                           const QWidget* w) const override {
        QSize s = QProxyStyle::sizeFromContents(type, opt, size, w);
        if (type != CT_MenuItem || !menu_->OwnerDraw || !menu_->OnMeasureItem) return s;
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
        if (!mi || mi->menuItemType == QStyleOptionMenuItem::Separator) return s;
        for (QAction* a : menu_->actions()) {
            auto* item = qobject_cast<TMenuItem*>(a);
            if (item && !item->isSeparator() && item->text() == mi->text) {
                int width = s.width(), height = s.height();
                menu_->OnMeasureItem(item, width, height);
                return {width, height};
            }
        }
        return s;
    }

private:
    TPopupMenu* menu_;
};

TPopupMenu::TPopupMenu(QWidget* parent) : QMenu(parent) {
    auto* style = new MeasureStyle(this);
    style->setParent(this);
    setStyle(style);
}

TMenuItem* TPopupMenu::AddItem(const QString& caption, int tag, bool checked) {
    auto* item = new TMenuItem(caption, this);
    item->Tag = tag;
    if (checked) item->SetChecked(true);
    addAction(item);
    return item;
}

int TPopupMenu::Count() const { return int(actions().size()); }

TMenuItem* TPopupMenu::Items(int index) const {
    const auto list = actions();
    return index >= 0 && index < list.size() ? qobject_cast<TMenuItem*>(list[index]) : nullptr;
}

void TPopupMenu::Clear() {
    const auto list = actions();
    for (QAction* a : list) {
        removeAction(a);
        if (a->parent() == this) delete a;
    }
}

TMenuItem* TPopupMenu::Popup(int x, int y) { return qobject_cast<TMenuItem*>(exec(QPoint(x, y))); }

void TPopupMenu::paintEvent(QPaintEvent* e) {
    if (!OwnerDraw || !OnDrawItem) return QMenu::paintEvent(e);
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    for (QAction* a : actions()) {
        auto* item = qobject_cast<TMenuItem*>(a);
        const QRect r = actionGeometry(a);
        if (!item || r.isEmpty() || !r.intersects(e->rect())) continue;
        p.save();
        p.setClipRect(r);
        OnDrawItem(item, p, r, a == activeAction());
        p.restore();
    }
}
