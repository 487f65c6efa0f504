#include "platform/ui/FormHooks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHash>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeView>
#include <unordered_map>
#include <vector>

#include "platform/ui/PageControl.h"

namespace {

// The control kinds of this program are named T...; Qt's own classes Q...
bool isOwnKind(const char* name) { return name[0] == 'T' && name[1] != '\0'; }

// Kinds that hold other controls; never "the focused control".
bool isContainerKind(const QString& kind) {
    return kind == "TTabSheet" || kind == "TPageControl" || kind == "TStatusBar" || kind.isEmpty();
}

}  // namespace

QString ControlKind(const QWidget* w) {
    if (!w) return {};
    for (const QMetaObject* mo = w->metaObject(); mo; mo = mo->superClass())
        if (isOwnKind(mo->className())) return QString::fromLatin1(mo->className());
    if (qobject_cast<const QLineEdit*>(w)) return "TEdit";
    if (qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)) return "TMemo";
    if (qobject_cast<const QComboBox*>(w)) return "TComboBox";
    if (qobject_cast<const QCheckBox*>(w)) return "TCheckBox";
    if (qobject_cast<const QRadioButton*>(w)) return "TRadioButton";
    if (qobject_cast<const QAbstractButton*>(w)) return "TButton";
    if (qobject_cast<const QDateTimeEdit*>(w)) return "TDateTimePicker";
    if (qobject_cast<const QAbstractSpinBox*>(w)) return "TSpinEdit";
    if (qobject_cast<const QListView*>(w)) return "TListBox";
    if (qobject_cast<const QTreeView*>(w)) return "TTreeView";
    if (qobject_cast<const QAbstractItemView*>(w)) return "TStringGrid";
    return {};
}

bool ControlIs(const QWidget* w, const char* kind) {
    if (!w) return false;
    if (w->inherits(kind)) return true;
    return ControlKind(w) == QLatin1String(kind);
}

int ControlTag(const QObject* o) { return o ? o->property("Tag").toInt() : 0; }
void SetControlTag(QObject* o, int tag) {
    if (o) o->setProperty("Tag", tag);
}

QWidget* OwningControl(QWidget* w, const QWidget* form) {
    // The outermost control kind between the widget and the form: inner parts of a
    // control (its editor, its line) belong to it.
    QWidget* found = nullptr;
    for (QWidget* p = w; p && p != form; p = p->parentWidget())
        if (!isContainerKind(ControlKind(p))) found = p;
    return found;
}

namespace {

// One filter on the application for the hooks of every form: each event of the program
// passes each application filter, and most are neither a key nor a form's show or close.
class TFormHooksFilter : public QObject {
public:
    QHash<const QObject*, TFormHooks*> Hooks;  // by form
    QPointer<QCoreApplication> InstalledOn;

    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Close:
            if (TFormHooks* h = Hooks.value(watched)) h->FormEvent(e);
            return false;
        case QEvent::KeyPress: {
            if (!watched->isWidgetType()) return false;
            TFormHooks* h = Hooks.value(static_cast<QWidget*>(watched)->window());
            return h && h->KeyPress(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(e));
        }
        default:
            return false;
        }
    }
};

TFormHooksFilter& HooksFilter() {
    static auto* filter = new TFormHooksFilter;  // lives to the end of the run
    if (qApp && filter->InstalledOn != qApp) {
        qApp->installEventFilter(filter);
        filter->InstalledOn = qApp;
    }
    return *filter;
}

}  // namespace

TFormHooks* TFormHooks::Of(QWidget* form) {
    if (auto* h = form->findChild<TFormHooks*>(QString(), Qt::FindDirectChildrenOnly)) return h;
    return new TFormHooks(form);
}

TFormHooks::TFormHooks(QWidget* form) : QObject(form), form_(form), key_(form) { HooksFilter().Hooks.insert(key_, this); }

TFormHooks::~TFormHooks() { HooksFilter().Hooks.remove(key_); }

void TFormHooks::FormEvent(QEvent* e) {
    if (!form_) return;
    if (e->type() == QEvent::Show && !restored_) {
        restored_ = true;
        if (OnRestorePosition) OnRestorePosition(form_);
    } else if (e->type() == QEvent::Close) {
        if (OnSavePosition) OnSavePosition(form_);
    }
}

bool TFormHooks::KeyPress(QWidget* target, QKeyEvent* ke) {
    if (!form_ || resending_) return false;
    // A key travels up to the parents when a control ignores it; the form sees it once,
    // at the widget that had the focus (or at the form when nothing inside has it).
    QWidget* focus = QApplication::focusWidget();
    const bool focusInside = focus && focus->window() == form_;
    if (focusInside ? target != focus : target != form_) return false;

    TKeyInfo info;
    info.Control = focusInside ? OwningControl(focus, form_) : nullptr;
    info.Kind = ControlKind(info.Control);
    info.Name = info.Control ? info.Control->objectName() : QString();
    info.Tag = ControlTag(info.Control);
    info.Key = ke->key();
    info.Shift = ke->modifiers();
    info.Char = ke->text();
    QPointer<QWidget> guard(target);
    if (OnKeyDown) {
        OnKeyDown(form_, info);
        if (info.Handled || !guard) return true;
    }
    const QString typed = ke->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && OnKeyPress) {
        OnKeyPress(form_, info);
        if (info.Handled || !guard) return true;
        if (info.Char != typed) {
            if (info.Char.isEmpty()) return true;
            QKeyEvent changed(QEvent::KeyPress, ke->key(), ke->modifiers(), info.Char,
                              ke->isAutoRepeat(), ke->count());
            resending_ = true;
            QApplication::sendEvent(target, &changed);
            resending_ = false;
            return true;
        }
    } else if (!typed.isEmpty() && OnKeyPress) {
        // Enter, Escape, Tab and Backspace type a control character: the form sees them too.
        OnKeyPress(form_, info);
        if (info.Handled || !guard) return true;
    }
    return false;
}

QPoint FormPosition(const QWidget* form) { return form->frameGeometry().topLeft(); }

void SetFormPosition(QWidget* form, int left, int top) { form->move(left, top); }

namespace {

// What a control was as built, kept the first time its form is scaled, so that every
// later zoom starts from it.  Kept aside rather than as a property on the control: a form
// has hundreds of controls, and each property set walks the class's meta data and sends
// the control an event.
struct TZoomBase {
    QPointer<QWidget> Control;  // null once the control is gone: its address may be reused
    QRect Geometry;
    QSize MinSize, MaxSize;
    QFont Font;
    bool HasFont = false;
    int TabWidth = 0, TabHeight = 0;
};

std::unordered_map<const QWidget*, TZoomBase>& ZoomBases() {
    static std::unordered_map<const QWidget*, TZoomBase> bases;
    return bases;
}

constexpr const char* AppliedZoomName = "AppliedZoom";

}  // namespace

int FormZoom(const QWidget* form) {
    const QVariant v = form->property(AppliedZoomName);
    return v.isValid() ? v.toInt() : 100;
}

namespace {

int scaled(int v, int percent) {
    if (v >= QWIDGETSIZE_MAX) return v;
    return static_cast<int>((static_cast<long long>(v) * percent + 50) / 100);
}

const TZoomBase& remember(QWidget* w) {
    TZoomBase& b = ZoomBases()[w];
    if (b.Control == w) return b;
    b = TZoomBase();
    b.Control = w;
    b.Geometry = w->geometry();
    b.MinSize = w->minimumSize();
    b.MaxSize = w->maximumSize();
    if (w->isWindow() || w->testAttribute(Qt::WA_SetFont)) {
        b.Font = w->font();
        b.HasFont = true;
    }
    if (auto* pc = qobject_cast<TPageControl*>(w)) {
        b.TabWidth = pc->TabWidth();
        b.TabHeight = pc->TabHeight();
    }
    return b;
}

void apply(QWidget* w, const TZoomBase& b, int percent) {
    // Unchanged limits are left alone: setting them gives every control extra data.
    const QSize minS(scaled(b.MinSize.width(), percent), scaled(b.MinSize.height(), percent));
    const QSize maxS(scaled(b.MaxSize.width(), percent), scaled(b.MaxSize.height(), percent));
    if (w->minimumSize() != minS) w->setMinimumSize(minS);
    if (w->maximumSize() != maxS) w->setMaximumSize(maxS);
    if (b.HasFont) {
        QFont font = b.Font;
        if (font.pixelSize() > 0) font.setPixelSize(std::max(1, scaled(font.pixelSize(), percent)));
        else font.setPointSizeF(font.pointSizeF() * percent / 100.0);
        w->setFont(font);
    }
    if (auto* pc = qobject_cast<TPageControl*>(w)) {
        pc->SetTabWidth(scaled(b.TabWidth, percent));
        pc->SetTabHeight(scaled(b.TabHeight, percent));
    }
    const QRect& g = b.Geometry;
    const bool managed = w->parentWidget() && w->parentWidget()->layout() &&
                         w->parentWidget()->layout()->indexOf(w) >= 0;
    if (w->isWindow()) {
        w->resize(scaled(g.width(), percent), scaled(g.height(), percent));
    } else if (!managed) {
        w->setGeometry(scaled(g.x(), percent), scaled(g.y(), percent), scaled(g.width(), percent),
                       scaled(g.height(), percent));
    }
}

}  // namespace

bool ScaleForm(QWidget* form, int percent) {
    if (percent <= 0 || FormZoom(form) == percent) return false;
    std::erase_if(ZoomBases(), [](const auto& entry) { return entry.second.Control.isNull(); });
    const QList<QWidget*> children = form->findChildren<QWidget*>();
    // The map's entries stay where they are while others are added.
    std::vector<std::pair<QWidget*, const TZoomBase*>> bases;
    bases.reserve(children.size() + 1);
    bases.emplace_back(form, &remember(form));
    for (QWidget* c : children)
        if (!c->isWindow()) bases.emplace_back(c, &remember(c));
    for (const auto& [w, b] : bases) apply(w, *b, percent);
    form->setProperty(AppliedZoomName, percent);
    return true;
}
