#pragma once
// One keystroke in a lookup edit of the warehouse menu: whether it asks the server, the
// edit's busy colour while it does, and the wait around it.

#include <QLineEdit>
#include <QPalette>

#include "app/Utils.h"
#include "platform/ui/Colors.h"

/// Decides the lookup and turns the edit busy before the wait starts: the wait's first
/// repaint then shows the typed text once, in its busy colour, where it drew it idle and
/// at once again busy (a lookup edit with the focus frame costs as much to draw as the
/// rows it finds).  The idle colour comes back before the wait ends, on every way out.
class TLookupKeystroke {
public:
    static constexpr TColor Busy = 0xA4FFA4, Idle = 0x9DFFFF;

    TLookupKeystroke(QLineEdit* edit, QString& lastText) : FEdit(edit), FDue(PrepareLookupText(edit, lastText))
    {
        if (FDue) Colour(FEdit, Busy);
        BeginWait();
    }
    ~TLookupKeystroke()
    {
        if (FDue) Colour(FEdit, Idle);
        EndWait();
    }
    TLookupKeystroke(const TLookupKeystroke&) = delete;
    TLookupKeystroke& operator=(const TLookupKeystroke&) = delete;

    /// The server is to be asked.
    bool Due() const { return FDue; }

    static void Colour(QLineEdit* edit, TColor c)
    {
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, ToQColor(c));
        edit->setPalette(p);
    }

private:
    QLineEdit* FEdit;
    bool FDue;
};
