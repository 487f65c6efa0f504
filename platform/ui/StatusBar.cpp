#include "platform/ui/StatusBar.h"

#include <QHBoxLayout>
#include <QMouseEvent>

TStatusBar::TStatusBar(QWidget* parent) : QFrame(parent) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fontMetrics().height() + 8);
}

int TStatusBar::AddPanel(int width, Qt::Alignment alignment) {
    auto* label = new QLabel(this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    if (!panels_.empty()) panels_.back()->setFixedWidth(panels_.back()->property("PanelWidth").toInt());
    label->setProperty("PanelWidth", width);
    label->setMinimumWidth(width);
    static_cast<QHBoxLayout*>(layout())->addWidget(label, 1);
    panels_.push_back(label);
    return int(panels_.size()) - 1;
}

QLabel* TStatusBar::Panel(int index) const {
    return index >= 0 && index < PanelCount() ? panels_[size_t(index)] : nullptr;
}

QString TStatusBar::PanelText(int index) const {
    auto* l = Panel(index);
    return l ? l->text() : QString();
}

void TStatusBar::SetPanelText(int index, const QString& text) {
    if (auto* l = Panel(index)) l->setText(text);
}

int TStatusBar::PanelWidth(int index) const {
    auto* l = Panel(index);
    return l ? l->property("PanelWidth").toInt() : 0;
}

void TStatusBar::SetPanelWidth(int index, int width) {
    auto* l = Panel(index);
    if (!l) return;
    l->setProperty("PanelWidth", width);
    if (index + 1 < PanelCount()) l->setFixedWidth(width);
    else l->setMinimumWidth(width);
}

void TStatusBar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    QFrame::mouseReleaseEvent(e);
}
