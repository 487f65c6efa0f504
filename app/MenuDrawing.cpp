/*
 * Measures and paints popup menu items in the program's own look. AttachMenuDrawing switches a
 * menu to owner drawing and hooks in the two handlers, one giving each item's size and the other
 * painting it. Both rely on the same separator and picture tests and on the width of one shared
 * tick image, so a change to either must be matched in the other.
 */
#include "app/MenuDrawing.h"

#include "platform/ui/Colors.h"
#include "platform/ui/PopupMenu.h"

#include <QActionGroup>
#include <QApplication>
#include <QFontInfo>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr TColor CheckedItemColor = 0x00FFFF;  // yellow
constexpr TColor PlainItemColor = 0xF4FFFF;    // very pale yellow
constexpr int ItemPictureSize = 16;

bool IsSeparator(const TMenuItem* item)
{
    // A caption that starts with a dash makes a separator as well, whatever follows the dash.
    return item->isSeparator() || item->text().startsWith(u'-');
}

bool HasPicture(const TMenuItem* item)
{
    return !item->icon().isNull();
}

bool InRadioGroup(const TMenuItem* item)
{
    const QActionGroup* group = item->actionGroup();
    // A group whose policy is None lets several items be checked at once, so it does not count as
    // a radio group.
    return group && group->exclusionPolicy() != QActionGroup::ExclusionPolicy::None;
}

}  // namespace

const QPixmap& CheckMarkImage()
{
    // Painted once on first use and then shared; a QPixmap needs the application object to exist
    // by then.
    static const QPixmap mark = [] {
        QPixmap pm(14, 14);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ToQColor(clBlack), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(3, 7);
        tick.lineTo(6, 10);
        tick.lineTo(11, 3);
        p.drawPath(tick);
        return pm;
    }();
    return mark;
}

void MyPopGetItemMeasures(const TMenuItem* item, int& width, int& height)
{
    if (!item)
        return;
    // Adds to the width passed in: a picture takes 12 + 14 = 26 more pixels. A null item leaves
    // both values untouched.
    if (HasPicture(item))
        width += 12 + CheckMarkImage().width();
    if (IsSeparator(item)) {
        height = 1;
        return;
    }
    // QFontInfo reports a point size even for a font set in pixels, where QFont would give -1. A 9
    // point menu font gives items 18 pixels high.
    const QFontInfo menuFont(QApplication::font("QMenu"));
    height = 2 * menuFont.pointSize();
}

void MyPopUpMeasureItem(TMenuItem* item, int& width, int& height)
{
    MyPopGetItemMeasures(item, width, height);
}

void MyPopUpDrawItem(TMenuItem* item, QPainter& canvas, const QRect& rect, bool selected)
{
    if (!item)
        return;
    canvas.save();
    const bool checked = item->isCheckable() && item->isChecked();
    QColor text = ToQColor(clBlack);
    // Selection wins over the checked colour. An unchecked radio item gets no fill and keeps the
    // background already on the canvas.
    if (selected) {
        canvas.fillRect(rect, ToQColor(clBtnFace));
        canvas.setPen(ToQColor(clBlue));
        // A one-pixel pen draws the right and bottom edges just outside the given rectangle, hence
        // one pixel less each way.
        canvas.drawRect(rect.adjusted(0, 0, -1, -1));
        text = ToQColor(clBlue);
    } else if (checked) {
        canvas.fillRect(rect, ToQColor(CheckedItemColor));
    } else if (!InRadioGroup(item)) {
        canvas.fillRect(rect, ToQColor(PlainItemColor));
    }

    if (IsSeparator(item)) {
        canvas.setPen(ToQColor(clGray));
        canvas.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
        canvas.restore();
        return;
    }

    QFont font = canvas.font();
    // A negative Tag marks an item for bold blue text, selected or not.
    if (item->Tag < 0) {
        font.setBold(true);
        text = ToQColor(clBlue);
    }
    const int markWidth = CheckMarkImage().width();
    if (checked)
        canvas.drawPixmap(rect.left() + 1, rect.top() + 1, CheckMarkImage());
    // Room for the tick is kept even when unchecked, so captions line up: with rect.left() at 0
    // text starts at 17, or at 36 after a picture.
    int textLeft = rect.left() + markWidth + 3;
    if (HasPicture(item)) {
        const QPixmap picture = item->icon().pixmap(ItemPictureSize, ItemPictureSize);
        canvas.drawPixmap(rect.left() + 1 + markWidth, rect.top() + 1, picture);
        textLeft += ItemPictureSize + 3;
    }

    QString caption = item->text();
    // Only a leading '&' is dropped: "&Open" shows as "Open", "Save &As" stays as written.
    if (caption.startsWith(u'&'))
        caption.remove(0, 1);
    canvas.setFont(font);
    canvas.setPen(text);
    // Drawn as it stands: an '&' inside the caption is text, not an accelerator.
    canvas.drawText(QRect(textLeft, rect.top() + 1, rect.right() - textLeft, rect.height() - 1),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
    canvas.restore();
}

void AttachMenuDrawing(TPopupMenu* menu)
{
    if (!menu)
        return;
    menu->OwnerDraw = true;
    menu->OnMeasureItem = MyPopUpMeasureItem;
    menu->OnDrawItem = MyPopUpDrawItem;
}
