#pragma once
// Hooks a form offers to its keyboard, position and zoom rules.  Nothing here states a
// policy: controls keep Qt's behaviour until a form fills these hooks.
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

// The kind of a control as the forms name it: the control's own class name for the control
// kinds of this library ("TwwDBGrid", "TEdit", ...), the matching name for Qt's own
// controls (a QLineEdit is a "TEdit"), empty for containers and plain widgets.
QString ControlKind(const QWidget* w);
// True when w is of kind `kind` or derives from it ("is" test).
bool ControlIs(const QWidget* w, const char* kind);
// The integer tag every control carries (0 when never set).
int ControlTag(const QObject* o);
void SetControlTag(QObject* o, int tag);
// The control that owns a widget: the widget itself, or the control kind around one of its
// inner parts (the cell editor of a grid, the line of a spin box).  Null when none.
QWidget* OwningControl(QWidget* w, const QWidget* form);

// One key as the form sees it before the focused control does.
struct TKeyInfo {
    QWidget* Control = nullptr;  // the focused control (see OwningControl), may be null
    QString Kind;                // ControlKind of Control
    QString Name;                // objectName of Control
    int Tag = 0;                 // ControlTag of Control
    int Key = 0;                 // Qt::Key
    Qt::KeyboardModifiers Shift;
    QString Char;                // the typed text (empty for keys that type nothing)
    bool Handled = false;        // set to swallow the key: the control never sees it
};

// Attached to one form: sees every key pressed in it first.  OnKeyDown runs for every key;
// then, for keys that type text, OnKeyPress, which may also change Char (the control then
// receives the changed character).  Handlers may run any action themselves.
class TFormHooks : public QObject {
    Q_OBJECT
public:
    // The hooks of a form, made on first use; they live as long as the form.
    static TFormHooks* Of(QWidget* form);

    std::function<void(QWidget* Form, TKeyInfo& Key)> OnKeyDown;
    std::function<void(QWidget* Form, TKeyInfo& Key)> OnKeyPress;
    // Before the form is first shown (restore a saved place) and when it closes (save it).
    std::function<void(QWidget* Form)> OnRestorePosition;
    std::function<void(QWidget* Form)> OnSavePosition;

    QWidget* Form() const { return form_; }
    ~TFormHooks() override;

    // From the program's one filter: the form shown or closed, a key in one of its widgets
    // (true when swallowed).
    void FormEvent(QEvent* e);
    bool KeyPress(QWidget* target, QKeyEvent* ke);

private:
    explicit TFormHooks(QWidget* form);
    QPointer<QWidget> form_;
    const QObject* key_;  // the form, still known once its pointer above is cleared
    bool resending_ = false;
    bool restored_ = false;
};

// The form's position on the screen (its frame's top-left) and a move to it.
QPoint FormPosition(const QWidget* form);
void SetFormPosition(QWidget* form, int left, int top);

// Scales a whole form (sizes, places, fonts, tab sizes) to Percent of its size as built.
// Scaling again to the same percent does nothing; returns whether anything changed.
bool ScaleForm(QWidget* form, int percent);
// The percent a form was last scaled to (100 when never).
int FormZoom(const QWidget* form);
