#include "app/MyMessages.h"

#include "app/Session.h"
#include "app/UsFormats.h"
#include "platform/ui/BoxKeys.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int MaxLineLength = 100;

struct ButtonKind {
    int bit;
    const char* caption;
    int result;
};

// Shown in this order; captions as the platform's message dialog has them.
constexpr ButtonKind ButtonKinds[] = {
    {mbYes, "&Yes", mrYes},          {mbNo, "&No", mrNo},
    {mbOK, "OK", mrOk},              {mbCancel, "Cancel", mrCancel},
    {mbAbort, "&Abort", mrAbort},    {mbRetry, "&Retry", mrRetry},
    {mbIgnore, "&Ignore", mrIgnore}, {mbAll, "&All", mrAll},
    {mbNoToAll, "N&o to All", mrNoToAll}, {mbYesToAll, "Yes to &All", mrYesToAll},
    {mbHelp, "&Help", mrNone},
};

QString DialogCaption(int type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirmation");
    default: return QGuiApplication::applicationDisplayName();
    }
}

QColor TextColour(int type)
{
    switch (type) {
    case mtWarning: return Qt::black;
    case mtError: return BgrColor(0x000080);  // maroon
    default: return BgrColor(0x800000);        // navy
    }
}

QIcon DialogIcon(int type)
{
    QStyle* style = QApplication::style();
    switch (type) {
    case mtWarning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case mtError: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case mtInformation:
    case mtConfirmation: {
        // The program's own icon stands in for the information and question marks.
        QIcon app = QApplication::windowIcon();
        if (!app.isNull())
            return app;
        return style->standardIcon(type == mtInformation ? QStyle::SP_MessageBoxInformation
                                                         : QStyle::SP_MessageBoxQuestion);
    }
    default: return {};
    }
}

TMessageBoxHook& Hook()
{
    static TMessageBoxHook hook;
    return hook;
}

}  // namespace

QStringList MessageBoxLines(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList out;
    for (QString line : text.split(breaks)) {
        while (line.size() > MaxLineLength) {
            const qsizetype blank = line.lastIndexOf(u' ', MaxLineLength - 1);
            const qsizetype cut = blank >= 0 ? blank + 1 : MaxLineLength;
            out << line.left(cut);
            line = line.mid(cut);
        }
        out << line;
    }
    return out;
}

TMessageDialog::TMessageDialog(const QString& text, int dlgType, int buttons, int helpCtx,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      FText(text), FType(dlgType), FButtonSet(buttons), FHelpCtx(helpCtx)
{
    if ((FButtonSet & 0x7FF) == 0)
        FButtonSet = mbOK;  // a box without buttons could never be closed
    setModal(true);
    setWindowTitle(QStringLiteral("  ") + DialogCaption(FType));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, TextColour(FType));
    setPalette(pal);

    QFont f = QApplication::font();
    qreal pt = f.pointSizeF() > 0 ? f.pointSizeF() : 9;
    f.setPointSizeF(std::max<qreal>(pt, 9) * ScreenZoom / 100.0);
    f.setBold(true);
    setFont(f);
    const QFontMetrics fm(f);

    const int margin = Zoomed(8);
    int textLeft = margin;
    int iconBottom = 0;
    const QIcon icon = DialogIcon(FType);
    if (!icon.isNull()) {
        const int size = Zoomed(32);
        FIcon = new QLabel(this);
        FIcon->setObjectName(QStringLiteral("Image"));
        QPixmap pm = icon.pixmap(size, size);
        if (pm.width() < size)  // small themes: the mark keeps its place in the layout
            pm = pm.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        FIcon->setPixmap(pm);
        FIcon->setGeometry(margin, margin, size, size);
        textLeft = margin + size + Zoomed(10);
        iconBottom = margin + size;
    }

    FLines = MessageBoxLines(FText);
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("Message"));
    FLabel->setTextFormat(Qt::PlainText);
    FLabel->setWordWrap(false);
    FLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FLabel->setText(FLines.join(u'\n'));
    // Measured as the label lays the text out: whole line spacings rounded per line fall
    // short at fractional sizes (zoom 110), and the last line was cut off.
    const QRect laidOut = FLabel->fontMetrics().boundingRect(QRect(0, 0, 1 << 20, 1 << 20),
                                                             int(FLabel->alignment()), FLabel->text());
    const int widest = laidOut.width();
    const int textHeight = laidOut.height();
    int width = widest + Zoomed(72);
    width = std::max(width, textLeft + widest + margin);

    // Buttons, left to right in the fixed order.
    std::vector<QPushButton*> shown;
    int count = 0;
    for (const ButtonKind& k : ButtonKinds)
        if (FButtonSet & k.bit)
            ++count;
    const int buttonHeight = Zoomed(25);
    int buttonsWidth = 0;
    for (const ButtonKind& k : ButtonKinds) {
        if (!(FButtonSet & k.bit))
            continue;
        QString caption = QString::fromLatin1(k.caption);
        int w = Zoomed(75);
        if (k.bit == mbOK) {
            if (count == 1) {
                caption = QStringLiteral("Press Enter to continue");
                w = fm.horizontalAdvance(caption) + Zoomed(20);
            } else {
                caption = QStringLiteral("Yes");
            }
        }
        if (!caption.contains(u'&'))
            caption.prepend(u'&');
        w = std::max(w, fm.horizontalAdvance(QString(caption).remove(u'&')) + Zoomed(16));
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("Button") + QString::number(k.bit));
        b->setAutoDefault(false);
        b->resize(w, buttonHeight);
        buttonsWidth += w;
        shown.push_back(b);
        FButtonResults.emplace_back(b, k.result);
        if (k.result != mrNone)
            connect(b, &QPushButton::clicked, this, [this, r = k.result] { done(r); });
    }

    // Enter presses OK, else Yes, else Retry; Esc presses Cancel, else No, else a lone OK.
    auto buttonFor = [&](int bit) -> QPushButton* {
        int i = 0;
        for (const ButtonKind& k : ButtonKinds) {
            if (!(FButtonSet & k.bit))
                continue;
            if (k.bit == bit)
                return shown[i];
            ++i;
        }
        return nullptr;
    };
    for (int want : {mbOK, mbYes, mbRetry})
        if (!FDefaultButton)
            FDefaultButton = buttonFor(want);
    if (!FDefaultButton)
        FDefaultButton = shown.front();
    FDefaultButton->setDefault(true);
    FCancelButton = buttonFor(mbCancel);
    if (!FCancelButton)
        FCancelButton = buttonFor(mbNo);
    if (!FCancelButton && FButtonSet == mbOK)
        FCancelButton = buttonFor(mbOK);

    if (shown.size() == 1)
        width = std::max(width, shown.front()->width() + Zoomed(32));
    else
        width += Zoomed(32);
    const int gapsNeeded = Zoomed(8) * int(shown.size() + 1);
    width = std::max(width, buttonsWidth + gapsNeeded);

    FLabel->setGeometry(textLeft, margin, width - textLeft - margin, textHeight);
    const int buttonsTop = std::max(margin + textHeight, iconBottom) + Zoomed(4);
    const int gap = (width - buttonsWidth) / int(shown.size() + 1);
    int x = gap;
    for (QPushButton* b : shown) {
        b->move(x, buttonsTop);
        x += b->width() + gap;
    }
    setFixedSize(width, buttonsTop + buttonHeight + Zoomed(10));

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    FDefaultButton->setFocus();
}

QStringList TMessageDialog::ButtonCaptions() const
{
    QStringList out;
    for (const auto& [b, r] : FButtonResults)
        out << b->text();
    return out;
}

QPushButton* TMessageDialog::Button(const QString& caption) const
{
    for (const auto& [b, r] : FButtonResults)
        if (b->text() == caption || QString(b->text()).remove(u'&') == caption)
            return b;
    return nullptr;
}

int TMessageDialog::ResultOf(const QString& caption) const
{
    for (const auto& [b, r] : FButtonResults)
        if (b->text() == caption || QString(b->text()).remove(u'&') == caption)
            return r;
    return mrNone;
}

int TMessageDialog::DefaultResult() const
{
    for (const auto& [b, r] : FButtonResults)
        if (b == FDefaultButton)
            return r;
    return mrNone;
}

void TMessageDialog::reject()
{
    if (FCancelButton)
        FCancelButton->click();
}

int ShowMessageBox(const QString& text, int dlgType, int buttons, int helpCtx)
{
    if (Hook()) {
        TMessageDialog dialog(text, dlgType, buttons, helpCtx);
        return Hook()(dialog);
    }
    QCoreApplication::processEvents();
    int result = mrNone;
    {
        TMessageDialog dialog(text, dlgType, buttons, helpCtx);
        result = ExecBox(dialog);
    }
    QCoreApplication::processEvents();
    return result;
}

TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook)
{
    TMessageBoxHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

TMessageBoxRecorder::TMessageBoxRecorder(QString answerCaption) : FAnswer(std::move(answerCaption))
{
    FPrevious = SetMessageBoxHook([this](TMessageDialog& d) {
        FCalls.push_back({d.Text(), d.DialogType(), d.Buttons(), d.windowTitle(), d.Lines(),
                          d.ButtonCaptions()});
        if (!FAnswer.isEmpty()) {
            const int r = d.ResultOf(FAnswer);
            if (r != mrNone)
                return r;
        }
        return d.DefaultResult();
    });
}

TMessageBoxRecorder::~TMessageBoxRecorder()
{
    SetMessageBoxHook(std::move(FPrevious));
}

QString BrowseForFolderDialog(const QString& title, const QString& initialFolder,
                              bool allowNewFolder)
{
    QFileDialog dialog(QApplication::activeWindow(), title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::ReadOnly, !allowNewFolder);
    if (auto* newFolder = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton")))
        newFolder->setVisible(allowNewFolder);
    if (!initialFolder.isEmpty() && QFileInfo(initialFolder).isDir()) {
        const QDir dir(initialFolder);
        QDir parent(dir);
        if (parent.cdUp()) {
            dialog.setDirectory(parent);
            dialog.selectFile(dir.absolutePath());
        } else {
            dialog.setDirectory(dir);
        }
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString chosen = dialog.selectedFiles().value(0);
    return QFileInfo(chosen).isDir() ? QDir::toNativeSeparators(chosen) : QString();
}

double ParseFloatOr(const QString& text, double defaultValue)
{
    double v = 0;
    return UsParseFloat(text.trimmed(), v) ? v : defaultValue;
}

// ---- Scrambler ----
//
// The text's UTF-8 bytes are each moved by an amount that depends on their position and
// written as two letters A..P; a lower-case marker that depends on the byte count stands
// at both ends.  UnscrambleText accepts a text only when it is exactly what ScrambleText
// would have made of the decoded text, so ordinary texts pass through unchanged.

namespace {

char MarkerFor(qsizetype byteCount)
{
    return char('a' + (byteCount * 7 + 3) % 26);
}

quint8 PositionShift(qsizetype i)
{
    return quint8((i * 29 + 11) & 0xFF);
}

}  // namespace

QString ScrambleText(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 2 + 2);
    const QChar marker = QLatin1Char(MarkerFor(bytes.size()));
    out += marker;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 v = quint8(quint8(bytes[i]) + PositionShift(i));
        out += QLatin1Char(char('A' + (v >> 4)));
        out += QLatin1Char(char('A' + (v & 0x0F)));
    }
    out += marker;
    return out;
}

QString UnscrambleText(const QString& text)
{
    const qsizetype n = text.size();
    if (n < 4 || (n - 2) % 2 != 0)
        return text;
    const qsizetype byteCount = (n - 2) / 2;
    const QChar marker = QLatin1Char(MarkerFor(byteCount));
    if (text.front() != marker || text.back() != marker)
        return text;
    QByteArray bytes;
    bytes.reserve(byteCount);
    for (qsizetype i = 0; i < byteCount; ++i) {
        const ushort hi = text.at(1 + 2 * i).unicode();
        const ushort lo = text.at(2 + 2 * i).unicode();
        if (hi < 'A' || hi > 'P' || lo < 'A' || lo > 'P')
            return text;
        const quint8 v = quint8(((hi - 'A') << 4) | (lo - 'A'));
        bytes += char(quint8(v - PositionShift(i)));
    }
    const QString decoded = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 do not survive the round trip: not ours.
    return ScrambleText(decoded) == text ? decoded : text;
}

namespace {
constexpr ushort CharShift = 3;
}

QString ShiftCharsUp(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = QChar(ushort(c.unicode() + CharShift));
    return out;
}

QString ShiftCharsDown(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = QChar(ushort(c.unicode() - CharShift));
    return out;
}
