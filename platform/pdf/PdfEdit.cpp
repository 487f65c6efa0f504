// qpdf 11: we use std::shared_ptr throughout, none of its old PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include "platform/pdf/PdfEdit.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>
#include <vector>

namespace qvn::pdf {

namespace {

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// qpdf writes into a QSaveFile, so the target is replaced only by a complete file.
class SaveFilePipeline : public Pipeline {
public:
    explicit SaveFilePipeline(QSaveFile& file) : Pipeline("qvn-save-file", nullptr), File(file) {}
    // A short write counts as a failure too. The exception passes through QPDFWriter::write and
    // ends in the catch block of the public function, which turns it into the error text.
    void write(unsigned char const* data, size_t len) override {
        if (File.write(reinterpret_cast<const char*>(data), static_cast<qint64>(len)) != static_cast<qint64>(len))
            throw std::runtime_error(File.errorString().toStdString());
    }
    // Nothing is committed here; WriteTo does that once the writer has returned without an
    // exception.
    void finish() override {}

private:
    QSaveFile& File;
};

// Leaving before commit, by a return or an exception, makes QSaveFile discard its temporary file,
// so path keeps its old content. That matters because pdf may still be reading objects from the
// same path while the new file is being written.
bool WriteTo(QPDF& pdf, const QString& path, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(error, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    // Declared before the writer, so that it outlives the writer that holds a pointer to it.
    SaveFilePipeline pipe(file);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&pipe);
    writer.write();
    if (!file.commit()) return Fail(error, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

// An unreadable or damaged file makes processFile throw; callers therefore run this inside their
// try block.
void OpenInput(QPDF& pdf, const QString& path) {
    pdf.setSuppressWarnings(true);
    pdf.processFile(QFile::encodeName(path).constData());
}

QString XmlEscaped(const QString& s) { return s.toHtmlEscaped(); }

// Returns the first group with text in the first match. The patterns with two alternatives fill
// one group each: pdfaid:part="2" gives group 1, while <pdfaid:part>2< leaves group 1 empty and
// gives group 2. No match gives an empty string, which BuildXmp then leaves out.
QString CapturedOr(const QString& xmp, const QString& pattern) {
    auto m = QRegularExpression(pattern).match(xmp);
    for (int i = 1; m.hasMatch() && i <= m.lastCapturedIndex(); ++i)
        if (!m.captured(i).isEmpty()) return m.captured(i);
    return {};
}

// A fresh XMP packet with the same values as the information dictionary.  A PDF/A
// claim and the creation date of the old packet are kept.
QString BuildXmp(const PdfInfo& info, const QString& old) {
    // XMP allows a simple property as an attribute or as an element, so both spellings are looked
    // for.
    const QString part = CapturedOr(old, QStringLiteral("pdfaid:part\\s*=\\s*\"([^\"]*)\"|<pdfaid:part>([^<]*)<"));
    const QString conf =
        CapturedOr(old, QStringLiteral("pdfaid:conformance\\s*=\\s*\"([^\"]*)\"|<pdfaid:conformance>([^<]*)<"));
    const QString created = CapturedOr(old, QStringLiteral("<xmp:CreateDate>([^<]*)<"));
    QString d;
    // XMP holds title and description as language alternatives and the author as an ordered list,
    // while the remaining values are plain elements; that is why three shapes are built. Passing
    // tag and value to a single arg call replaces both in one pass, so a "%1" inside a title stays
    // text.
    auto alt = [&](const char* tag, const QString& v) {
        if (!v.isEmpty())
            d += QStringLiteral("   <%1><rdf:Alt><rdf:li xml:lang=\"x-default\">%2</rdf:li></rdf:Alt></%1>\n")
                     .arg(QLatin1String(tag), XmlEscaped(v));
    };
    auto plain = [&](const char* tag, const QString& v) {
        if (!v.isEmpty()) d += QStringLiteral("   <%1>%2</%1>\n").arg(QLatin1String(tag), XmlEscaped(v));
    };
    alt("dc:title", info.Title);
    if (!info.Author.isEmpty())
        d += QStringLiteral("   <dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n")
                 .arg(XmlEscaped(info.Author));
    alt("dc:description", info.Subject);
    plain("pdf:Producer", info.Producer);
    plain("xmp:CreatorTool", info.Creator);
    plain("xmp:CreateDate", created);
    plain("pdfaid:part", part);
    plain("pdfaid:conformance", conf);
    // The begin attribute carries U+FEFF, the byte order mark that tells a reader the encoding of
    // the packet. Here too both values go into one arg call, as the collected elements may contain
    // percent signs.
    return QStringLiteral(
               "<?xpacket begin=\"%1\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
               " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
               "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
               "    xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
               "%2"
               "  </rdf:Description>\n"
               " </rdf:RDF>\n"
               "</x:xmpmeta>\n"
               "<?xpacket end=\"w\"?>")
        .arg(QString(QChar(0xFEFF)), d);
}

}  // namespace

namespace {

// The information dictionary and the XMP packet (when there is one) set to info.
void PutInfo(QPDF& pdf, const PdfInfo& info) {
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle dict = trailer.getKey("/Info");
    // A PDF may have no information dictionary. The new one is made an indirect object because the
    // trailer has to refer to it by reference.
    if (!dict.isDictionary()) {
        dict = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", dict);
    }
    // An empty value removes the key, so an old title does not survive. Keys not named below, such
    // as the creation date, stay as they were.
    auto put = [&](const char* key, const QString& value) {
        if (value.isEmpty())
            dict.removeKey(key);
        else
            dict.replaceKey(key, QPDFObjectHandle::newUnicodeString(value.toStdString()));
    };
    put("/Producer", info.Producer);
    put("/Title", info.Title);
    put("/Author", info.Author);
    put("/Subject", info.Subject);
    put("/Creator", info.Creator);

    QPDFObjectHandle meta = pdf.getRoot().getKey("/Metadata");
    // A document without an XMP packet does not get one; its information dictionary is enough.
    if (meta.isStream()) {
        auto buf = meta.getStreamData(qpdf_dl_generalized);
        const QString old = QString::fromUtf8(reinterpret_cast<const char*>(buf->getBuffer()),
                                              static_cast<qsizetype>(buf->getSize()));
        // The new packet is plain text, so the filter and its parameters are set to null. With the
        // old filter left in place a reader would try to decompress text that is not compressed.
        meta.replaceStreamData(BuildXmp(info, old).toStdString(), QPDFObjectHandle::newNull(),
                               QPDFObjectHandle::newNull());
    }
}

}  // namespace

bool SetPdfInfo(const QString& path, const PdfInfo& info, QString* error) {
    if (!QFileInfo(path).isFile()) return Fail(error, QStringLiteral("File not found: %1").arg(path));
    try {
        QPDF pdf;
        OpenInput(pdf, path);
        // The changes are made in memory; the file on disk is touched by WriteTo alone.
        PutInfo(pdf, info);
        return WriteTo(pdf, path, error);
    } catch (const std::exception& e) {
        return Fail(error, QStringLiteral("Cannot set the document information of %1: %2")
                               .arg(path, QString::fromLocal8Bit(e.what())));
    }
}

namespace {

// A text of the information dictionary: a literal string when it is plain ASCII, else
// UTF-16 with its byte order mark, as PDF readers take both.
QByteArray InfoString(const QString& text) {
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii) {
        QByteArray out = "(";
        for (QChar c : text) {
            // Parentheses delimit a literal string and the backslash starts an escape, so these
            // three get a backslash: a(b becomes (a\(b).
            if (c == u'(' || c == u')' || c == u'\\') out += '\\';
            out += char(c.unicode());
        }
        return out + ')';
    }
    QByteArray out = "<FEFF";
    // Each UTF-16 unit becomes four hex digits, so the single letter U+00E9 is written <FEFF00E9>.
    // A character beyond U+FFFF takes two units and thus eight digits.
    for (QChar c : text) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// A document as Qt's PDF writer lays it out (its objects one after the other, then one
// classic cross-reference table) written out again object by object: the information
// dictionary replaced, and the streams Qt leaves plain (character maps) compressed, as
// qpdf's rewrite did.  False, pdf untouched, for any other layout or a document with an
// XMP packet, which qpdf rewrites.
bool PutInfoInPlace(QByteArray& pdf, const PdfInfo& info) {
    // The last startxref counts, and the number after its 10 characters is the offset of the
    // table. Each check from here on returns before pdf is assigned, so the caller can still hand
    // the unchanged bytes to qpdf.
    const qsizetype start = pdf.lastIndexOf("startxref\n");
    if (start < 0) return false;
    bool ok = false;
    const qsizetype xref = pdf.mid(start + 10, pdf.indexOf('\n', start + 10) - start - 10).trimmed().toLongLong(&ok);
    // The table has to start with object 0. The 7 characters matched here are the ones skipped
    // below to reach the object count.
    if (!ok || xref <= 0 || xref >= start || !pdf.mid(xref).startsWith("xref\n0 ")) return false;
    const qsizetype countEnd = pdf.indexOf('\n', xref + 7);
    const int count = pdf.mid(xref + 7, countEnd - xref - 7).trimmed().toInt(&ok);
    const qsizetype table = countEnd + 1;
    // A classic table entry is exactly 20 bytes, so the entry of object 3 starts at table + 60 and
    // the trailer follows the last entry. The size test keeps the entries in front of startxref.
    if (!ok || count < 2 || table + 20 * qsizetype(count) > start) return false;
    const QByteArray trailer = pdf.mid(table + 20 * qsizetype(count), start - table - 20 * qsizetype(count));
    // For "/Info 5 0 R" this gives 5; a missing key gives -1 and a value that is no number gives
    // 0, both refused below.
    const auto objectNumber = [&](const char* key) {
        const qsizetype at = trailer.indexOf(key);
        return at < 0 ? -1 : trailer.mid(at + qstrlen(key)).trimmed().split(' ').value(0).toInt();
    };
    const int infoNo = objectNumber("/Info "), rootNo = objectNumber("/Root ");
    if (infoNo <= 0 || infoNo >= count || rootNo <= 0 || rootNo >= count || !trailer.startsWith("trailer\n")) return false;

    // The objects in the order they lie, each up to the next one (the last up to the table).
    std::vector<std::pair<qsizetype, int>> laid;
    for (int no = 1; no < count; ++no) {
        // The first ten digits of an entry are the byte offset of its object.
        const qsizetype offset = pdf.mid(table + 20 * qsizetype(no), 10).toLongLong(&ok);
        if (!ok || offset <= 0 || offset >= xref) return false;
        laid.emplace_back(offset, no);
    }
    // Object numbers need not follow the order in the file. Sorted by offset, each object ends
    // where the next one begins.
    std::sort(laid.begin(), laid.end());
    QByteArray out = pdf.left(laid.front().first);
    std::vector<qsizetype> placed(count, 0);
    for (size_t i = 0; i < laid.size(); ++i) {
        const auto [offset, no] = laid[i];
        QByteArray object = pdf.mid(offset, (i + 1 < laid.size() ? laid[i + 1].first : xref) - offset);
        const QByteArray head = QByteArray::number(no) + " 0 obj\n";
        // Proves that the slice is one whole object of generation 0; otherwise something else lies
        // between the objects and copying by slices would not hold.
        if (!object.startsWith(head) || !object.endsWith("endobj\n")) return false;
        if (no == rootNo && object.contains("/Metadata")) return false;
        // The dictionary is built anew, and from the old one the creation date alone is carried
        // over.
        if (no == infoNo) {
            QByteArray dict = head + "<<\n";
            const auto put = [&](const char* key, const QString& value) {
                if (!value.isEmpty()) dict += QByteArray(key) + ' ' + InfoString(value) + '\n';
            };
            put("/Producer", info.Producer);
            put("/Title", info.Title);
            put("/Author", info.Author);
            put("/Subject", info.Subject);
            put("/Creator", info.Creator);
            if (const qsizetype date = object.indexOf("/CreationDate ("); date >= 0)
                dict += object.mid(date, object.indexOf(')', date) + 1 - date) + '\n';
            object = dict + ">>\nendobj\n";
        } else if (object.mid(head.size()).startsWith("<<") && object.contains(">>\nstream\n")) {
            // A stream whose dictionary holds only its length is plain: it is compressed.
            const qsizetype dictEnd = object.indexOf(">>\nstream\n");
            // The 2 skips the opening "<<"; simplified puts the entries on one line with single
            // spaces.
            const QByteArray dict = object.mid(head.size() + 2, dictEnd - head.size() - 2).simplified();
            // Any entry after the length, or a length given as a reference such as "12 0 R", makes
            // the conversion fail and clears ok. When the dictionary starts with another key, ok
            // keeps its earlier value and the -1 keeps the stream as it is.
            const qsizetype length = dict.startsWith("/Length ") ? dict.mid(8).toLongLong(&ok) : -1;
            const qsizetype data = dictEnd + 10;
            // The declared length must lead exactly to the end of the stream; if not, the object
            // is copied unchanged.
            if (ok && length >= 0 && object.mid(data + length) == "\nendstream\nendobj\n") {
                // qCompress puts a 4-byte length in front of the zlib data, which FlateDecode does
                // not expect.
                const QByteArray packed = qCompress(object.mid(data, length)).mid(4);  // the zlib stream
                object = head + "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" +
                         packed + "\nendstream\nendobj\n";
            }
        }
        // The new offset has to be noted before the object is appended, for the table written
        // below.
        placed[no] = out.size();
        out += object;
    }
    const qsizetype newXref = out.size();
    // Entry 0, the head of the free list, is copied from the old table.
    out += "xref\n0 " + QByteArray::number(count) + "\n" + pdf.mid(table, 20);
    // Ten digits and the ten characters after them make the 20 bytes of an entry; offset 1234 is
    // written as 0000001234.
    for (int no = 1; no < count; ++no)
        out += QByteArray::number(placed[no]).rightJustified(10, '0') + " 00000 n \n";
    // The trailer can be reused as it is, since object numbers and their count have not changed.
    out += trailer + "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    pdf = out;
    return true;
}

}  // namespace

bool SetPdfInfo(QByteArray& pdf, const PdfInfo& info, QString* error) {
    // A document as Qt writes it takes its information where it lies; parsing it and
    // writing it anew cost as much as drawing its pages.
    if (PutInfoInPlace(pdf, info)) return true;
    try {
        QPDF doc;
        doc.setSuppressWarnings(true);
        // qpdf reads from this buffer without copying it, so pdf must not change until the writer
        // is done; it is assigned after that.
        doc.processMemoryFile("document", pdf.constData(), static_cast<size_t>(pdf.size()));
        PutInfo(doc, info);
        QPDFWriter writer(doc);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        pdf = QByteArray(reinterpret_cast<const char*>(out->getBuffer()), static_cast<qsizetype>(out->getSize()));
        return true;
    } catch (const std::exception& e) {
        return Fail(error, QStringLiteral("Cannot set the document information: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

QString PdfXmpMetadata(const QString& path, QString* error) {
    try {
        QPDF pdf;
        OpenInput(pdf, path);
        QPDFObjectHandle meta = pdf.getRoot().getKey("/Metadata");
        // Having no packet is not an error: the result is empty and error is left alone.
        if (!meta.isStream()) return {};
        auto buf = meta.getStreamData(qpdf_dl_generalized);
        return QString::fromUtf8(reinterpret_cast<const char*>(buf->getBuffer()),
                                 static_cast<qsizetype>(buf->getSize()));
    } catch (const std::exception& e) {
        if (error) *error = QStringLiteral("Cannot read %1: %2").arg(path, QString::fromLocal8Bit(e.what()));
        return {};
    }
}

bool JoinPdfFiles(const QStringList& inputs, const QString& output, QString* error) {
    if (inputs.isEmpty()) return Fail(error, QStringLiteral("No PDF files to join"));
    // Every input stays open until the joined file is written: its pages are copied lazily.
    std::vector<std::unique_ptr<QPDF>> sources;
    QString current;
    try {
        QPDF out;
        out.emptyPDF();
        QPDFPageDocumentHelper target(out);
        for (const QString& in : inputs) {
            // Remembered for the catch block, which otherwise could not tell which file failed.
            current = in;
            if (!QFileInfo(in).isFile()) return Fail(error, QStringLiteral("File not found: %1").arg(in));
            auto src = std::make_unique<QPDF>();
            OpenInput(*src, in);
            // The false appends the page at the end, which keeps the order of the inputs.
            for (auto& page : QPDFPageDocumentHelper(*src).getAllPages()) target.addPage(page, false);
            sources.push_back(std::move(src));
        }
        current = output;
        return WriteTo(out, output, error);
    } catch (const std::exception& e) {
        return Fail(error,
                    QStringLiteral("Cannot join PDF files (%1): %2").arg(current, QString::fromLocal8Bit(e.what())));
    }
}

}  // namespace qvn::pdf
