#include "exports/TextFileExport.h"

#include "ThinNet/ThinClientDataSet.h"
#include "app/CenteredDialogs.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FBase.h"
#include "app/ExportRegistry.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "exports/OutputFileWriter.h"
#include "menu/WarehousesMenu.h"
#include "platform/data/Field.h"
#include "platform/data/Formats.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/StatusBar.h"
#include "statements/StatementRegistry.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUrl>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

/// Hides a widget when another one is hidden (itself, not with its page).
class TListHideFollower : public QObject {
public:
    TListHideFollower(QWidget* watched, QWidget* follower) : QObject(watched), FFollower(follower)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Hide && FFollower && static_cast<QWidget*>(watched)->isHidden()) FFollower->hide();
        return QObject::eventFilter(watched, e);
    }

private:
    QPointer<QWidget> FFollower;
};

/// Whether w's own updates are held (not merely off because a page of the menu not shown
/// holds its whole page).
bool HeldItself(const QWidget* w) { return w->testAttribute(Qt::WA_ForceUpdatesDisabled); }

/// Keeps a progress bar from painting for a scope (a bar repaints at once on a new value,
/// and with it everything of the menu waiting to be painted); TTextFileExport::ProcessEvents
/// lets it paint when the events run.  Nested holds leave the outer one in place.
class TBarHeld {
public:
    explicit TBarHeld(QProgressBar* bar) : FBar(bar && !HeldItself(bar) ? bar : nullptr)
    {
        if (FBar) FBar->setUpdatesEnabled(false);
    }
    ~TBarHeld()
    {
        if (FBar) FBar->setUpdatesEnabled(true);
    }
    TBarHeld(const TBarHeld&) = delete;
    TBarHeld& operator=(const TBarHeld&) = delete;

private:
    QPointer<QProgressBar> FBar;
};

/// Measures each line of the export list once.  The list asks a line's size at every
/// layout of its lines, and its first line's at every change of its own size (its scroll
/// step); each asking shapes the whole text again.  A plain line's size depends only on its
/// text and font (the list and its style stay), so it is kept; any other line is measured
/// as the plain delegate measures it.
class TLinesMeasuredOnce : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const auto plain = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::Alternate;
        if ((o.features & ~plain) || index.data(Qt::SizeHintRole).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        const std::pair<QString, QFont> key{o.text, o.font};
        if (const auto it = FSizes.constFind(key); it != FSizes.cend()) return *it;
        // A bound, not a policy: a long session lists many files.
        if (FSizes.size() >= 512) FSizes.clear();
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        FSizes.insert(key, size);
        return size;
    }

private:
    mutable QHash<std::pair<QString, QFont>, QSize> FSizes;
};

QString RunTextSaveDialog(const TTextSaveRequest& request)
{
    QFileDialog dialog(nullptr, request.Title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilter(QStringLiteral("Text files (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (!request.Folder.isEmpty()) dialog.setDirectory(request.Folder);
    dialog.selectFile(request.FileName);
    if (!ExecuteDialogCentered(&dialog, FWarehousesMenu)) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

bool IsText(const TField* f)
{
    const TFieldType t = f->DataType();
    return t == ftString || t == ftFixedChar || t == ftWideString;
}

bool IsInteger(const TField* f)
{
    const TFieldType t = f->DataType();
    return t == ftInteger || t == ftSmallint || t == ftLargeint;
}

void AppendBlanks(QByteArray& out, qsizetype n)
{
    if (n > 0) out.append(n, ' ');
}

/// text left-aligned in exactly width characters (cut or blank-padded).
void AppendPadded(QByteArray& out, QStringView text, int width)
{
    const QStringView cut = text.size() > width ? text.left(width) : text;
    AppendWindows1252(out, cut);
    AppendBlanks(out, width - cut.size());
}

/// A text value as a file holds it: the "!" marks at both ends removed, and no character
/// that would end the line or (delimited) the field early.
QString CleanText(QString v, bool fixed, char delimiter)
{
    qsizetype b = 0, e = v.size();
    while (b < e && v[b] == QLatin1Char('!')) ++b;
    while (e > b && v[e - 1] == QLatin1Char('!')) --e;
    if (b > 0 || e < v.size()) v = v.mid(b, e - b);
    for (QChar& c : v)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || (!fixed && c == QLatin1Char(delimiter)))
            c = QLatin1Char(' ');
    return v;
}

/// n blanks at p (none for n <= 0); p moves past them.
void PutBlanks(char*& p, qsizetype n)
{
    if (n <= 0) return;
    std::memset(p, ' ', size_t(n));
    p += n;
}

/// A cell of a record: null, written already, or still to write.
enum class TCell { Null, Written, ToWrite };

/// Writes at p a text value that is all ASCII as the field stores it (UTF-8 up to a NUL or
/// its size): one byte a character, so it goes to the line as it stands, with CleanText's
/// rules, cut to limit (a negative limit cuts nothing) and, fixed width, padded to it; p
/// moves past it.  p needs room for the field's stored bytes and for limit.  Any other
/// value is left to the road through QString.
TCell PutAsciiText(char*& p, const TField* f, int limit, bool fixed, char delimiter)
{
    // The stored bytes land where the value goes: an ASCII value is then written in place.
    if (!f->GetData(p)) return TCell::Null;
    int e = BoundedLength(p, f->Size);
    // One pass checks for ASCII and blanks what would end the line or the field early
    // (never a "!", so the marks come off the same either way).
    for (char* d = p; d != p + e; ++d) {
        if (static_cast<unsigned char>(*d) >= 0x80) return TCell::ToWrite;
        if (*d == '\r' || *d == '\n' || (!fixed && *d == delimiter)) *d = ' ';
    }
    int b = 0;
    while (b < e && p[b] == '!') ++b;
    while (e > b && p[e - 1] == '!') --e;
    const int n = limit < 0 ? e - b : qMin(e - b, limit);
    if (b > 0) std::memmove(p, p + b, size_t(n));
    p += n;
    if (fixed) PutBlanks(p, limit - n);
    return TCell::Written;
}

/// Two digits of 0..99 at p.
char* Put2(char* p, int v)
{
    *p++ = char('0' + v / 10);
    *p++ = char('0' + v % 10);
    return p;
}

/// A date, time or date-time field's stored value as its date and time of day, without a
/// QDateTime: the files write the stored value, and a local-time QDateTime costs a time
/// zone look-up per cell.  Null values give false.  The date is invalid where the stored
/// value has none; an out-of-range time of a valid date is midnight, as QDateTime makes it.
bool StoredDateTime(const TField* f, QDate& d, QTime& t)
{
    alignas(8) char b[8] = {};
    if (!f->GetData(b)) return false;
    switch (f->DataType()) {
    case ftDate: {
        qint32 n;
        std::memcpy(&n, b, 4);
        if (n > 0) {
            d = DayNumberToDate(n);
            t = QTime(0, 0);
        }
        return true;
    }
    case ftTime: {
        qint32 ms;
        std::memcpy(&ms, b, 4);
        d = QDate(1899, 12, 30);
        t = QTime::fromMSecsSinceStartOfDay(ms);
        break;
    }
    default: {
        double v;
        std::memcpy(&v, b, 8);
        const qint64 total = qint64(std::llround(v));
        d = DayNumberToDate(int(total / qint64(Formats::MSecsPerDay)));
        t = QTime::fromMSecsSinceStartOfDay(int(total % qint64(Formats::MSecsPerDay)));
        break;
    }
    }
    if (!t.isValid() && d.isValid()) t = QTime(0, 0);
    return true;
}

/// A number, date or time as the files write it, into buf; its length, -1 for a null.
/// Dates "MM/dd/yy", times "hh:mm", date-times both with the time left out at midnight,
/// floats "%9.3f".
int ValueBytes(const TField* f, char* buf, size_t size)
{
    switch (f->DataType()) {
    case ftInteger:
    case ftSmallint:
    case ftLargeint:
        return f->IsNull() ? -1 : IntegerBytes(f->AsLargeInt(), buf, size);
    case ftFloat: {
        double v = 0;
        return f->GetData(&v) ? FloatBytes(v, buf, size) : -1;
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
        break;
    default:
        return 0;
    }
    QDate d;
    QTime t;
    if (!StoredDateTime(f, d, t)) return -1;
    const bool date = f->DataType() != ftTime;
    const bool time = f->DataType() == ftTime ||
                      (f->DataType() == ftDateTime && (t.hour() != 0 || t.minute() != 0 || t.second() != 0 || t.msec() != 0));
    // One conversion of the day number (each of year(), month() and day() makes its own).
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    // Years before 1 and values out of range have no two-digit form: printf writes them.
    if ((date && year < 1) || (time && !t.isValid())) {
        if (!time) return std::snprintf(buf, size, "%02d/%02d/%02d", month, day, year % 100);
        return std::snprintf(buf, size, "%02d/%02d/%02d %02d:%02d", month, day, year % 100, t.hour(), t.minute());
    }
    if (size < 15) return 0;
    char* p = buf;
    if (date) {
        p = Put2(p, month);
        *p++ = '/';
        p = Put2(p, day);
        *p++ = '/';
        p = Put2(p, year % 100);
        if (time) *p++ = ' ';
    }
    if (time) {
        p = Put2(p, t.hour());
        *p++ = ':';
        p = Put2(p, t.minute());
    }
    *p = 0;
    return int(p - buf);
}

/// Bytes a number, date or time takes at most before it is cut or padded.
constexpr int ValueRoom = 64;

/// Room a written column may take in a line, its delimiter included: texts their stored
/// bytes (they are read in place) or their width, others their printed form or their width.
qsizetype CellRoom(const TExportColumn& c)
{
    const int stored = IsText(c.Field) ? c.Field->DataSize() : ValueRoom;
    return qMax(stored, c.Width + 1) + 1;
}

class EUnsupportedField : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

int IntegerBytes(qint64 v, char* buf, size_t size)
{
    const auto [end, error] = std::to_chars(buf, buf + size, static_cast<long long>(v));
    if (error != std::errc() || end == buf + size) return std::snprintf(buf, size, "%lld", static_cast<long long>(v));
    *end = 0;
    return int(end - buf);
}

namespace {

/// The digits of "%.3f" for a float whose thousandths fit 64 bits, into digits; their count,
/// 0 where the value is out of that range.  v * 1000 is exact in a mantissa of 64 bits, so
/// rounding it to a whole number rounds as printf rounds the decimal value.
size_t ThousandthsDigits(double v, char* digits)
{
    if constexpr (std::numeric_limits<long double>::digits < 64) {
        return 0;
    } else {
        if (!std::isfinite(v) || std::fabs(v) >= 9e15) return 0;
        unsigned long long units =
            static_cast<unsigned long long>(std::fabs(std::nearbyint(static_cast<long double>(v) * 1000.0L)));
        char reversed[32];
        size_t k = 0;
        for (int i = 0; i < 3; ++i, units /= 10) reversed[k++] = char('0' + units % 10);
        reversed[k++] = '.';
        do {
            reversed[k++] = char('0' + units % 10);
            units /= 10;
        } while (units != 0);
        // printf keeps the sign of a negative value that rounds to zero.
        if (std::signbit(v)) reversed[k++] = '-';
        for (size_t i = 0; i < k; ++i) digits[i] = reversed[k - 1 - i];
        return k;
    }
}

}  // namespace

int FloatBytes(double v, char* buf, size_t size)
{
    // The digits as printf makes them ("%.3f"), right-aligned in 9.
    char digits[64];
    size_t n = ThousandthsDigits(v, digits);
    std::errc error = std::errc();
    if (n == 0) {
        const auto converted = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 3);
        n = size_t(converted.ptr - digits);
        error = converted.ec;
    }
    const size_t pad = n < 9 ? 9 - n : 0;
    if (error != std::errc() || pad + n >= size) return std::snprintf(buf, size, "%9.3f", v);
    std::memset(buf, ' ', pad);
    std::memcpy(buf + pad, digits, n);
    buf[pad + n] = 0;
    return int(pad + n);
}

TThinClientSocket* ExportSocket()
{
    return BaseFormSocket ? BaseFormSocket : (DM ? DM->ThinQuery.ThinClientSocket() : nullptr);
}

std::function<QString(const TTextSaveRequest&)>& TextSaveDialog()
{
    static std::function<QString(const TTextSaveRequest&)> dialog = RunTextSaveDialog;
    return dialog;
}

std::function<QDateTime()>& TextExportClock()
{
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

std::function<void(const QString&)>& OpenListedFile()
{
    static std::function<void(const QString&)> open = [](const QString& file) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };
    return open;
}

std::function<void()>& ColumnsChooserHook()
{
    static std::function<void()> hook;
    return hook;
}

// ---------------------------------------------------------------------------------------
// Layout

int TExportLayout::DisplayWidth(const TField* field)
{
    if (IsText(field)) return field->Size;
    return field->DataType() == ftDateTime ? 18 : 10;
}

bool TExportLayout::Supported(const TField* field)
{
    if (IsText(field) || IsInteger(field)) return true;
    const TFieldType t = field->DataType();
    return t == ftFloat || t == ftDate || t == ftTime || t == ftDateTime;
}

QByteArray TExportLayout::Header(const std::vector<TExportColumn>& columns) const
{
    QByteArray out;
    if (SingleColumn) return out;
    for (const TExportColumn& c : columns) {
        if (!c.Written) continue;
        const QString name = c.Field->FieldName.toUpper();
        if (Fixed) {
            // A shortened text column keeps its header over its values.
            AppendPadded(out, name, c.Width + 1);
            if (name.size() > c.Width) {
                out.chop(1);
                out.append(' ');
            }
        } else {
            AppendWindows1252(out, LowerCaseHeader ? name.toLower() : name);
            out.append(Delimiter);
        }
    }
    out.append("\r\n", 2);
    return out;
}

void TExportLayout::AppendRecord(QByteArray& out, const std::vector<TExportColumn>& columns, int fieldCount) const
{
    // The line is written through a pointer into room made once; the bytes past the line
    // are cut at the end.
    qsizetype room = 2;
    for (const TExportColumn& c : columns)
        if (c.Written) room += CellRoom(c);
    qsizetype at = out.size();
    out.resize(at + room);
    char* p = out.data() + at;
    for (const TExportColumn& c : columns) {
        if (!c.Written) continue;
        const TField* f = c.Field;
        if (!Supported(f)) {
            out.resize(p - out.constData());
            throw EUnsupportedField((f->FieldName + QStringLiteral(" Type ") + QString::number(int(f->DataType())) +
                                     QStringLiteral(" not supported"))
                                        .toStdString());
        }
        TCell cell = TCell::Written;
        if (IsText(f)) {
            // Most texts are ASCII: they go to the line without the copies through QString.
            cell = PutAsciiText(p, f, Fixed ? c.Width + 1 : c.Width, Fixed, Delimiter);
            if (cell == TCell::ToWrite) {
                out.resize(p - out.constData());
                const QString v = CleanText(f->AsString(), Fixed, Delimiter);
                if (Fixed)
                    AppendPadded(out, v, c.Width + 1);
                else
                    AppendWindows1252(out, QStringView(v).left(c.Width));
                // Room again for this column's delimiter and the columns after it.
                at = out.size();
                out.resize(at + room);
                p = out.data() + at;
            }
        } else {
            char buf[ValueRoom];
            const int n = qMin(ValueBytes(f, buf, sizeof buf), int(sizeof buf) - 1);
            if (n < 0) {
                cell = TCell::Null;
            } else if (Fixed) {
                const int width = c.Width + 1;
                const int shown = qBound(0, n, width);
                std::memcpy(p, buf, size_t(shown));
                p += shown;
                PutBlanks(p, width - n);
            } else {
                std::memcpy(p, buf, size_t(n));
                p += n;
            }
        }
        if (cell == TCell::Null) {
            if (!Fixed)
                *p++ = ' ';
            else
                PutBlanks(p, c.Width + 1);
        }
        if (!Fixed && c.Index < fieldCount - 1) *p++ = Delimiter;
    }
    *p++ = '\r';
    *p++ = '\n';
    out.resize(p - out.constData());
}

// ---------------------------------------------------------------------------------------
// Engine

TTextFileExport& TTextFileExport::Of(TFWarehousesMenu* menu)
{
    auto* engine = menu->findChild<TTextFileExport*>(QStringLiteral("TextFileExport"), Qt::FindDirectChildrenOnly);
    if (!engine) engine = new TTextFileExport(menu);
    return *engine;
}

TTextFileExport::TTextFileExport(TFWarehousesMenu* menu) : QObject(menu), FMenu(menu)
{
    setObjectName(QStringLiteral("TextFileExport"));
    ThinDBExportColumns.Name = QStringLiteral("ThinDBExportColumns");
    ThinDBExportColumns.FastFields = {QStringLiteral("COLUMN_NO,3,0"),   QStringLiteral("EXPORT,1,1"),
                                      QStringLiteral("COLUMN_NAME,1,24"), QStringLiteral("COLUMN_WIDTH,3,0"),
                                      QStringLiteral("EXPORT_WIDTH,3,0"), QStringLiteral("COLUMN_TYPE,1,1")};
    ThinDBExportColumns.Open();
    DSThinDBExportColumns.SetDataSet(&ThinDBExportColumns);

    // The progress bar sits under the export list.
    ExportListBar = new QProgressBar(menu->ExportListBox->parentWidget());
    ExportListBar->setObjectName(QStringLiteral("ExportListBar"));
    ExportListBar->setTextVisible(false);
    ExportListBar->setMaximumHeight(12);
    ExportListBar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: blue; }"));
    ExportListBar->hide();
    // The bar belongs to the list: it goes when the menu puts the list away.
    new TListHideFollower(menu->ExportListBox, ExportListBar);
    if (auto* lay = qobject_cast<QBoxLayout*>(menu->ExportListBox->parentWidget()->layout()))
        lay->insertWidget(lay->indexOf(menu->ExportListBox) + 1, ExportListBar);
    connect(menu->ExportListBox, &QListWidget::itemClicked, this, [this] { ExportListBoxClick(); });
    menu->ExportListBox->setItemDelegate(new TLinesMeasuredOnce(menu->ExportListBox));
}

TTextFileExport::~TTextFileExport() = default;

TThinClientDataSet& TTextFileExport::RunDataSet(const QString& name, const QString& sql)
{
    TKeptDataSet& kept = FRunDataSets[name];
    if (!kept.DataSet) {
        kept.DataSet = std::make_unique<TThinClientDataSet>();
        kept.DataSet->Name = name;
        kept.DataSet->ReadOnly = true;
    }
    TThinClientDataSet& ds = *kept.DataSet;
    if (ds.Active()) ds.Close();
    if (kept.SQL != sql || ds.SQL().isEmpty()) {
        ds.SetSQLText(sql);
        kept.SQL = sql;
    }
    ds.SetThinClientSocket(ExportSocket());
    return ds;
}

void TTextFileExport::BuildChooser()
{
    if (DBExportColumns) return;
    QWidget* tab = FMenu->Tab_Columns;
    auto* lay = qobject_cast<QVBoxLayout*>(tab->layout());
    if (!lay) lay = new QVBoxLayout(tab);
    auto* title = new QLabel(QStringLiteral("Select Columns to Export"), tab);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    lay->addWidget(title);
    lay->addWidget(new QLabel(QStringLiteral("The Exported Width can be set to be shorter than the Columns Width"), tab));
    DBExportColumns = new TwwDBGrid(tab);
    DBExportColumns->setObjectName(QStringLiteral("DBExportColumns"));
    DBExportColumns->SetDataSource(&DSThinDBExportColumns);
    DBExportColumns->SetSelected({QStringLiteral("COLUMN_NO\t10\tColumn~No\tT"), QStringLiteral("EXPORT\t1\tExport~Column"),
                                  QStringLiteral("COLUMN_NAME\t24\tColumn~Name\tT"),
                                  QStringLiteral("COLUMN_WIDTH\t10\tColumn~Width\tT"),
                                  QStringLiteral("EXPORT_WIDTH\t10\tExported~Width")});
    DBExportColumns->SetCheckBoxColumn(QStringLiteral("EXPORT"));
    lay->addWidget(DBExportColumns, 1);
    auto* row = new QHBoxLayout;
    BTDoExportFile = new TColorSpeedButton(tab);
    BTDoExportFile->setObjectName(QStringLiteral("BTDoExportFile"));
    BTDoExportFile->SetCaption(QStringLiteral("Export File"));
    BtColumnsAbort = new TColorSpeedButton(tab);
    BtColumnsAbort->setObjectName(QStringLiteral("BtColumnsAbort"));
    BtColumnsAbort->SetCaption(QStringLiteral("Abort Report Creation"));
    for (TColorSpeedButton* b : {BTDoExportFile, BtColumnsAbort}) {
        b->setFixedHeight(25);
        b->setMinimumWidth(160);
        row->addWidget(b);
    }
    row->addStretch(1);
    lay->addLayout(row);
    connect(BTDoExportFile, &TColorSpeedButton::clicked, this, [this] { BtDoExportFileClick(); });
    connect(BtColumnsAbort, &TColorSpeedButton::clicked, this, [this] { BtColumnsAbortClick(); });
}

QString TTextFileExport::SettingName(const QString& column) const
{
    const QString prefix = NavisionExportRun ? QStringLiteral("Reports_Nav_")
                           : AxExportRun    ? QStringLiteral("Reports_AX_")
                                            : QStringLiteral("Reports_");
    return prefix + ExportDataSetName + QLatin1Char('_') + column;
}

void TTextFileExport::Log(const QString& line) { Log(QStringList{line}); }

void TTextFileExport::Log(const QStringList& lines)
{
    FMenu->ExportListBox->addItems(lines);
    FMenu->ExportListBox->setCurrentRow(FMenu->ExportListBox->count() - 1);
}

qint64 TTextFileExport::EventsClock()
{
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

void TTextFileExport::ProcessEvents(bool force, int barValue)
{
    const qint64 now = EventsClock();
    if (!force && now - FLastEvents < EventsInterval) return;
    FLastEvents = now;
    // A bar held by DoExportFile paints here, with its latest record's value.
    const QPointer<QProgressBar> bar(ExportListBar);
    if (bar && barValue >= 0) bar->setValue(barValue);
    const bool held = bar && HeldItself(bar);
    if (held) bar->setUpdatesEnabled(true);
    QCoreApplication::processEvents();
    if (held && bar) bar->setUpdatesEnabled(false);
}

void TTextFileExport::SetBarValue(int value)
{
    const TBarHeld held(ExportListBar);
    ExportListBar->setValue(value);
}

void TTextFileExport::BeginRun(bool emptyLocks)
{
    if (emptyLocks) ExecSQLAndCommit(StatementText(QStringLiteral("Delete_PROCESS_LOCKED_TICKETS")));
    FMenu->ExportListBox->clear();
    SetBarValue(0);
    FMenu->ExportListBox->show();
    if (FMenu->BtRebalance) FMenu->BtRebalance->hide();
    FilesWritten = 0;
    LastFileWritten = false;
}

bool TTextFileExport::OpenOutput(const QString& path)
{
    TOutputFileWriter& w = OutputFileWriter();
    w.OutputFileName = path;
    try {
        w.MyOpenFile(path);
    } catch (const EOutputFileError& e) {
        const QString message = QString::fromStdString(e.what());
        Log(message.section(QLatin1Char('\r'), 0, 0));
        ShowMessageBox(message, mtError, mbOK);
        return false;
    }
    return true;
}

void TTextFileExport::ForgetTickets(TDataSet& data)
{
    TField* key = data.FindField(QStringLiteral("TICKET_UNIQUENUM"));
    if (!key || !data.Active()) return;
    QList<int> keys;
    QSet<int> seen;
    data.DisableControls();
    for (data.First(); !data.Eof(); data.Next())
        if (!key->IsNull() && !seen.contains(key->AsInteger())) {
            seen.insert(key->AsInteger());
            keys << key->AsInteger();
        }
    data.First();
    data.EnableControls();
    // In slices, so that the statement stays short whatever the run held.
    for (qsizetype i = 0; i < keys.size(); i += 500) {
        QVariantList slice;
        for (int k : keys.mid(i, 500)) slice << k;
        ExecSQLAndCommit(StatementText(QStringLiteral("Delete_PROCESS_LOCKED_TICKETS"),
                                       QStringLiteral("TICKET_UNIQUENUM_IN"),
                                       {{QStringLiteral("TICKET_UNIQUENUM"), slice}}));
    }
}

void TTextFileExport::DoExportColumns()
{
    LastFileWritten = false;
    ExportListBar->show();
    FMenu->ExportListBox->show();
    // No forced repaint here: the chooser's wait or the first record paints the list.
    ProcessEvents();
    TDataSet& data = *ExportDataSet;
    ExportSingleColumn = data.FieldCount() < 2;
    const bool accounting = NavisionExportRun || AxExportRun;
    const bool firstFile = FMenu->ExportListBox->count() == 0;
    BuildChooser();
    if (!accounting && !ExportSingleColumn && firstFile) {
        ColumnsAborted = false;
        if (FMenu->PageControl->ActivePage() != FMenu->Tab_Columns) FReturnPage = FMenu->PageControl->ActivePage();
        FMenu->Tab_Columns->SetTabVisible(true);
        FMenu->PageControl->SetActivePage(FMenu->Tab_Columns);
        FMenu->PageControlChange();
    }
    ThinDBExportColumns.DisableControls();
    ThinDBExportColumns.ClearRecords();
    FReadSettings.clear();
    {
        const TSettingsBatch batch;
        int n = 0;
        for (TField* f : data.Fields()) {
            ++n;
            const QString name = f->FieldName.toUpper();
            const QString settingName = SettingName(name);
            const QString setting = ReadRegistryString(settingName);
            FReadSettings.insert(settingName, setting);
            QString exported;
            if (setting == QLatin1String("T"))
                exported = QStringLiteral("T");
            else if (!setting.isEmpty())
                exported = QStringLiteral("F");
            else
                exported = n <= 56 || AllTicketsRun ? QStringLiteral("T") : QStringLiteral("F");
            if (accounting || ExportSingleColumn) exported = QStringLiteral("F");
            QVariant width, exportWidth;
            if (IsText(f)) {
                width = f->Size;
                exportWidth = f->Size;
                if (!accounting) {
                    bool ok = false;
                    const QString widthName = settingName + QStringLiteral("_W");
                    const QString widthSetting = ReadRegistryString(widthName);
                    FReadSettings.insert(widthName, widthSetting);
                    const int stored = widthSetting.trimmed().toInt(&ok);
                    if (ok) exportWidth = stored;
                }
            }
            ThinDBExportColumns.AppendRecord({n, exported, name, width, exportWidth, QVariant()});
        }
    }
    ThinDBExportColumns.First();
    ThinDBExportColumns.EnableControls();

    if (accounting || ExportSingleColumn || !firstFile) {
        BtDoExportFileClick();
        return;
    }
    ColumnsChosen = false;
    FWaiting = true;
    QPointer<TTextFileExport> self(this);
    if (ColumnsChooserHook()) ColumnsChooserHook()();
    while (self && !ColumnsChosen && !ColumnsAborted && FMenu->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!self) return;
    FWaiting = false;
    // The menu went away while the user chose: nothing is written.
    if (!ColumnsChosen && !ColumnsAborted) BtColumnsAbortClick();
}

void TTextFileExport::BtDoExportFileClick()
{
    // One file per choice: a second click while the first writes does nothing.
    if (FWriting) return;
    if (ThinDBExportColumns.State() == dsEdit || ThinDBExportColumns.State() == dsInsert) ThinDBExportColumns.Post();
    if (FMenu->PageControl->ActivePage() == FMenu->Tab_Columns)
        FMenu->LeaveColumnsTab(FReturnPage ? FReturnPage.data() : FMenu->Tab_MudCompanyReports);
    if (ColumnsAborted) {
        // The settings read for the chooser are not kept for a later file.
        FReadSettings.clear();
        // Nothing of the chosen file stays: it is closed and removed, its tickets unlocked.
        if (OutputFileWriter().IsOpen()) {
            OutputFileWriter().DiscardFile();
            if (ExportDataSet) ForgetTickets(*ExportDataSet);
            Log(QStringLiteral("Aborted Export to File ") + OutputFileWriter().OutputFileName);
        }
    } else {
        FWriting = true;
        DoExportFile();
        FWriting = false;
    }
    FMenu->Tab_Columns->SetTabVisible(false);
    if (!ColumnsAborted) ColumnsChosen = true;
    if (QVN_Login().CurrentMudUniqueNum == 0) {
        if (!ColumnsAborted) ShowMessageBox(QStringLiteral("Continue ?"), mtInformation, mbOK);
        FMenu->PageControl->SetActivePage(FMenu->Tab_WarehouseReports);
    }
}

void TTextFileExport::BtColumnsAbortClick()
{
    ColumnsAborted = true;
    BtDoExportFileClick();
}

std::vector<TExportColumn> TTextFileExport::HeaderPass()
{
    const bool accounting = NavisionExportRun || AxExportRun;
    std::vector<TExportColumn> columns;
    TDataSet& data = *ExportDataSet;
    const TSettingsBatch batch;
    // The choices reach the settings file in one write, not one a column.
    QList<QPair<QString, QString>> stored;
    // The chooser's grid follows no row of this pass.
    const TControlsDisabled quiet(&ThinDBExportColumns);
    TField* fExport = ThinDBExportColumns.FieldByName(QStringLiteral("EXPORT"));
    TField* fWidth = ThinDBExportColumns.FieldByName(QStringLiteral("COLUMN_WIDTH"));
    TField* fExportWidth = ThinDBExportColumns.FieldByName(QStringLiteral("EXPORT_WIDTH"));
    int index = 0;
    for (ThinDBExportColumns.First(); !ThinDBExportColumns.Eof(); ThinDBExportColumns.Next(), ++index) {
        if (index >= data.FieldCount()) break;
        TExportColumn c;
        c.Field = data.Fields()[size_t(index)];
        c.Index = index;
        c.Text = IsText(c.Field);
        c.Width = TExportLayout::DisplayWidth(c.Field);
        const QString name = SettingName(c.Field->FieldName.toUpper());
        if (!accounting && !ExportSingleColumn && fExport->AsString() != QLatin1String("T")) {
            stored.append({name, QStringLiteral("F")});
            columns.push_back(c);
            continue;
        }
        c.Written = true;
        if (!AllTicketsRun) stored.append({name, QStringLiteral("T")});
        if (c.Text) {
            const int columnWidth = fWidth->IsNull() ? c.Field->Size : fWidth->AsInteger();
            int w = fExportWidth->IsNull() ? columnWidth : fExportWidth->AsInteger();
            if (w > columnWidth) w = columnWidth;
            if (w < 1) w = columnWidth;
            stored.append({name + QStringLiteral("_W"), QString::number(w)});
            c.Width = w;
        }
        columns.push_back(c);
    }
    // Only the choices that differ from the settings the chooser was filled from are
    // written: comparing each with the store costs more than the header line itself.
    const QHash<QString, QString> read = std::exchange(FReadSettings, {});
    stored.removeIf([&read](const QPair<QString, QString>& v) {
        const auto it = read.constFind(v.first);
        return it != read.cend() && !it->isEmpty() && *it == v.second;
    });
    if (!stored.isEmpty()) WriteRegistryStrings(stored);
    ThinDBExportColumns.First();
    return columns;
}

void TTextFileExport::EndFailedFile(const QString& message, bool show)
{
    TOutputFileWriter& w = OutputFileWriter();
    w.DiscardFile();
    ExecSQLAndCommit(StatementText(QStringLiteral("Delete_PROCESS_LOCKED_TICKETS")));
    Log(QStringLiteral("Aborted Export to File ") + w.OutputFileName);
    if (show) ShowMessageBox(message, mtWarning, mbOK);
    w.ExportInProgress = false;
}

void TTextFileExport::DoExportFile()
{
    TOutputFileWriter& w = OutputFileWriter();
    TDataSet& data = *ExportDataSet;
    w.ExportInProgress = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int records = data.RecordCount();
    // The bar paints with the events, not at each new value.
    const TBarHeld held(ExportListBar);
    ExportListBar->setRange(0, qMax(records, 1));
    ExportListBar->setValue(0);
    FMenu->ExportListBox->show();
    if (DBExportColumns) DBExportColumns->setEnabled(false);
    QPointer<TTextFileExport> self(this);
    int written = 0;
    try {
        TExportLayout layout;
        layout.Fixed = ReadRegistryString(QStringLiteral("FixedLengthExport")) == QLatin1String("T") && !DelimitedOnly;
        layout.Delimiter = NavisionExportRun || AxExportRun ? '|' : '\t';
        layout.LowerCaseHeader = NavisionExportRun || AxExportRun;
        layout.SingleColumn = ExportSingleColumn;
        const QLocale c = QLocale::c();
        if (NavisionExportRun) {
            const QString kind = NavisionTicketKind == QLatin1String("CT")   ? QStringLiteral("Credit Ticket")
                                 : NavisionTicketKind == QLatin1String("DT") ? QStringLiteral("Delivery Ticket")
                                 : NavisionTicketKind == QLatin1String("MR") ? QStringLiteral("Material Receive")
                                                                               : QStringLiteral("Product Return Ticket");
            w.MyWriteLn(kind + c.toString(ExportTimeStamp, QStringLiteral(" MM/dd/yyyy hh:mm:ss AP")));
        } else if (AxExportRun) {
            const QString kind = AxTicketKind == QLatin1String("CT")   ? QStringLiteral("Credit Tickets")
                                 : AxTicketKind == QLatin1String("DT") ? QStringLiteral("Delivery Tickets")
                                 : AxTicketKind == QLatin1String("MR") ? QStringLiteral("Material Receives")
                                 : AxTicketKind == QLatin1String("SR") ? QStringLiteral("Product Return Tickets")
                                                                         : QStringLiteral("Product Transfer Tickets");
            w.MyWriteLn(kind + QStringLiteral(" exported on ") +
                        c.toString(ExportTimeStamp, QStringLiteral("MM/dd/yyyy hh:mm:ss AP")) +
                        QStringLiteral(" for Period from ") + c.toString(ReportStartDate, QStringLiteral("MM/dd/yyyy")) +
                        QStringLiteral(" to ") + c.toString(ReportEndDate, QStringLiteral("MM/dd/yyyy")));
        }
        const std::vector<TExportColumn> columns = HeaderPass();
        const QByteArray header = layout.Header(columns);
        w.MyWriteBytes(header.constData(), header.size());
        QByteArray line;
        const int fieldCount = data.FieldCount();
        data.DisableControls();
        // The first events come one interval into the pass: a file written within it
        // paints once, when the run ends, instead of once more at its first record.
        FLastEvents = EventsClock();
        for (data.First(); !data.Eof(); data.Next()) {
            // The bar takes the count when the events paint it, not at every record.
            ProcessEvents(false, ++written);
            // The menu's close aborted the file between two records.
            if (!self || !w.ExportInProgress) break;
            line.resize(0);  // keeps its room, unlike clear()
            layout.AppendRecord(line, columns, fieldCount);
            w.MyWriteBytes(line.constData(), line.size());
        }
        data.EnableControls();
        if (self) ExportListBar->setValue(written);
        if (self && w.ExportInProgress) w.MyCloseFile();
    } catch (const EUnsupportedField& e) {
        data.EnableControls();
        ShowMessageBox(QString::fromStdString(e.what()), mtError, mbOK);
        EndFailedFile(QString(), false);
    } catch (const std::exception& e) {
        data.EnableControls();
        const QString path = w.OutputFileName;
        EndFailedFile(QStringLiteral("Aborted Export to File ") + path + QStringLiteral("\r") + QString::fromStdString(e.what()),
                      true);
    }
    QApplication::restoreOverrideCursor();
    if (!self) return;
    if (w.ExportInProgress) {
        Log({QStringLiteral("Created Report File \"") + w.OutputFileName + QLatin1Char('"'),
             QStringLiteral("Containing ") + QString::number(records) + QStringLiteral(" Records"), QString()});
        ++FilesWritten;
        LastFileWritten = true;
    }
    if (DBExportColumns) DBExportColumns->setEnabled(true);
    w.ExportInProgress = false;
}

bool TTextFileExport::AbortExportingFiles(bool fromMenuClose)
{
    TOutputFileWriter& w = OutputFileWriter();
    if (FWaiting && fromMenuClose && !w.ExportInProgress) {
        // Closing the menu while the columns are chosen ends the choice: nothing is written.
        BtColumnsAbortClick();
        return true;
    }
    if (!w.ExportInProgress || DelimitedOnly) return false;
    const QString path = w.OutputFileName;
    w.DiscardFile();
    ExecSQLAndCommit(StatementText(QStringLiteral("Delete_PROCESS_LOCKED_TICKETS")));
    ShowMessageBox(QStringLiteral("Aborted Export to File ") + path, mtWarning, mbOK);
    Log(QStringLiteral("Aborted Export to File ") + path);
    w.ExportInProgress = false;
    return true;
}

void TTextFileExport::ShowExportCompleted(const QString& message, bool exported)
{
    FMenu->ExportListBox->show();
    SetBarValue(0);
    if (exported) {
        // The lines go in together unless a question comes between them.
        QStringList lines{message, QStringLiteral("Click on an above displayed \"Report File\" to preview it.")};
        try {
            FMenu->StatusBar->SetPanelText(1, QString());
            if (!AllTicketsRun && QVN_Login().WarehouseOptionFlags.CanLockProcessedTickets) {
                // The finished list shows behind the question.
                Log(lines);
                lines.clear();
                ProcessEvents(true);
                TThinClientDataSet count;
                count.SetThinClientSocket(ExportSocket());
                count.Name = QStringLiteral("ThinCount_Process_Locked_Tickets");
                count.ReadOnly = true;
                count.SetSQLText(StatementText(count.Name, QStringLiteral("V")));
                ThinOpen(&count, {});
                const int n = count.FieldByName(QStringLiteral("NOTICKETS"))->AsInteger();
                if (n > 0 &&
                    ShowMessageBox(QString::asprintf("Do you want to Mark the Exported %d Tickets as processed and prevent "
                                                     "any further changes to these tickets, like Voiding, Date Changes and more",
                                                     n),
                                   mtConfirmation, mbYes | mbNo) == mrYes) {
                    FMenu->StatusBar->SetPanelText(1, QStringLiteral("Locking ") + QString::number(n) +
                                                          QStringLiteral(" as Processed Tickets"));
                    ProcessEvents(true);
                    ExecSQLAndCommit(StatementText(QStringLiteral("ShowExportCompleted")));
                }
            }
        } catch (const std::exception&) {
            // The tickets stay unlocked.
        }
        lines << QString();
        Log(lines);
    } else {
        Log({message, QStringLiteral("No Information found for selected period."), QString()});
    }
}

QString TTextFileExport::ListedPath(const QString& line)
{
    static const QLatin1String created("Created Report File \"");
    if (!line.startsWith(created) || !line.endsWith(QLatin1Char('"')) || line.size() <= created.size() + 1) return {};
    return line.mid(created.size(), line.size() - created.size() - 1);
}

void TTextFileExport::ExportListBoxClick()
{
    QListWidgetItem* item = FMenu->ExportListBox->currentItem();
    if (!item) return;
    QString path = ListedPath(item->text());
    // The workbook lines name their file after a fixed prefix.
    if (path.isEmpty() && item->text().startsWith(QLatin1String("Created Excel file: ")))
        path = item->text().mid(20);
    if (path.isEmpty()) return;
    if (OpenListedFile()) OpenListedFile()(path);
}

