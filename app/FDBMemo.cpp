#include "app/FDBMemo.h"

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinCustomDataset.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

int Utf8Size(const QString& s) { return int(s.toUtf8().size()); }

/// Leading and trailing blanks and control characters removed.
QString TrimText(const QString& s) {
    int b = 0, e = int(s.size());
    while (b < e && s.at(b).unicode() <= ' ') ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ') --e;
    return s.mid(b, e - b);
}

}  // namespace

TFDBMemoEdit::TFDBMemoEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

int TFDBMemoEdit::UsedLength() const { return Utf8Size(toPlainText()); }

QString TFDBMemoEdit::Fitting(const QString& text) const {
    if (MaxLength <= 0) return text;
    const int room = MaxLength - UsedLength() + Utf8Size(textCursor().selectedText());
    if (room <= 0) return QString();
    QString out;
    int used = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character: never cut between its halves.
        const int n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, n);
        used += Utf8Size(ch);
        if (used > room) break;
        out += ch;
        i += n - 1;
    }
    return out;
}

void TFDBMemoEdit::keyPressEvent(QKeyEvent* e) {
    if (OnKey) OnKey();
    if (e->key() == Qt::Key_Escape) {
        if (OnEscape) OnEscape();
        return;
    }
    QString text = e->text();
    const bool printable = !text.isEmpty() && text.at(0).unicode() >= ' ' && text.at(0).unicode() != 127 &&
                           !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool newLine = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (!printable && !newLine) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    if (newLine) text = QStringLiteral("\n");
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 'a' + 'A');
    const QString fits = Fitting(text);
    if (fits.isEmpty()) return;
    insertPlainText(fits);
}

void TFDBMemoEdit::insertFromMimeData(const QMimeData* source) {
    // Pasted text keeps its case; only what fits goes in.
    if (!source || !source->hasText()) return;
    insertPlainText(Fitting(source->text()));
}

TFDBMemo::TFDBMemo(QWidget* owner) : QDialog(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("FDBMemo"));
    setWindowTitle(QStringLiteral("Memo"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(634, 414);

    auto makeButton = [](QWidget* parent, const char* name, const char* caption) {
        auto* b = new TColorSpeedButton(parent);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(QLatin1String(caption));
        b->setMinimumSize(90, 28);
        return b;
    };

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    BtSave1 = makeButton(Panel1, "BtSave1", "Save");
    BtCancel1 = makeButton(Panel1, "BtCancel1", "Cancel");
    LUsed = new QLabel(Panel1);
    LUsed->setObjectName(QStringLiteral("LUsed"));
    auto* top = new QHBoxLayout(Panel1);
    top->addWidget(BtSave1);
    top->addWidget(BtCancel1);
    top->addSpacing(12);
    top->addWidget(LUsed, 1);

    Memo = new TFDBMemoEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    DBMemo = new TDBMemo(this);
    DBMemo->setObjectName(QStringLiteral("DBMemo"));
    DBMemo->hide();
    MemoSave = new QPlainTextEdit(this);
    MemoSave->setObjectName(QStringLiteral("MemoSave"));
    MemoSave->hide();

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    BtSave2 = makeButton(Panel2, "BtSave2", "Save");
    BTCancel2 = makeButton(Panel2, "BTCancel2", "Cancel");
    BTClear2 = makeButton(Panel2, "BTClear2", "Clear Text");
    auto* bottom = new QHBoxLayout(Panel2);
    bottom->addWidget(BtSave2);
    bottom->addWidget(BTCancel2);
    bottom->addStretch(1);
    bottom->addWidget(BTClear2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    layout->addWidget(Memo, 1);
    layout->addWidget(Panel2);

    for (TColorSpeedButton* b : {BtSave1, BtCancel1, BtSave2, BTCancel2, BTClear2}) ApplyButtonStyle(b);
    connect(BtSave1, &TColorSpeedButton::clicked, this, &TFDBMemo::BtSaveClick);
    connect(BtSave2, &TColorSpeedButton::clicked, this, &TFDBMemo::BtSaveClick);
    connect(BtCancel1, &TColorSpeedButton::clicked, this, &TFDBMemo::BtCancelClick);
    connect(BTCancel2, &TColorSpeedButton::clicked, this, &TFDBMemo::BtCancelClick);
    connect(BTClear2, &TColorSpeedButton::clicked, this, &TFDBMemo::BTClearClick);
    Memo->OnKey = [this] { ShowUsed(); };
    Memo->OnEscape = [this] { close(); };

    ScaleFormByZoom(this, ScreenZoom);
}

TField* TFDBMemo::BoundField() const {
    TDataSource* source = DBMemo->DataSource();
    if (!source || !source->DataSet() || DBMemo->DataField().isEmpty()) return nullptr;
    return source->DataSet()->FindField(DBMemo->DataField());
}

void TFDBMemo::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (FShownOnce) return;
    FShownOnce = true;
    MemoSave->hide();
    if (TField* f = BoundField()) {
        Memo->MaxLength = f->Size;
        Memo->setPlainText(f->AsString());
    }
    MemoSave->setPlainText(Memo->toPlainText());
    ShowUsed();
    Memo->setFocus();
}

void TFDBMemo::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFDBMemo::ShowUsed() {
    LUsed->setText(QStringLiteral("Used ") + QString::number(Memo->UsedLength()) + QStringLiteral(" of available ") +
                   QString::number(Memo->MaxLength) + QStringLiteral(" chars"));
}

void TFDBMemo::BtSaveClick() {
    if (TField* f = BoundField()) {
        TDataSet* ds = f->DataSet();
        try {
            ds->Edit();
            f->SetAsString(Memo->toPlainText());
            f->SetAsString(TrimText(f->AsString()));
            ds->Post();
            if (auto* client = dynamic_cast<TThinBaseClientDataSet*>(ds)) {
                if (auto* cached = dynamic_cast<TThinUpdateClientDataSet*>(ds)) cached->ApplyCachedUpdates(2);
                client->ReopenKeepPosition();
            }
        } catch (const EAbort&) {
            // A validator has said why; the text stays for another try.
            return;
        } catch (const std::exception& e) {
            // Not stored: say so and keep the dialog with the text, so nothing is lost.
            if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
            ShowMessageBox(QStringLiteral("The text was not saved:") + QStringLiteral("\r\n") +
                               QString::fromUtf8(e.what()),
                           mtError, mbOK);
            return;
        }
    }
    DBMemo->SetDataSource(nullptr);
    done(QDialog::Accepted);
}

void TFDBMemo::BtCancelClick() {
    const QString saved = MemoSave->toPlainText();
    if (Memo->toPlainText() == saved) return;
    if (TField* f = BoundField()) {
        TDataSet* ds = f->DataSet();
        ds->Edit();
        f->SetAsString(TrimText(saved));
        ds->Post();
    }
    Memo->setPlainText(saved);
    ShowUsed();
}

void TFDBMemo::BTClearClick() {
    Memo->clear();
    if (TField* f = BoundField()) {
        TDataSet* ds = f->DataSet();
        ds->Edit();
        f->Clear();
        ds->Post();
    }
    ShowUsed();
}
