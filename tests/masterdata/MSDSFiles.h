#pragma once
// Files for the safety-data-sheet tests: PDFs written with QPdfWriter, one locked with a
// user password through qpdf, and pictures.

#define POINTERHOLDER_TRANSITION 4
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace msdsfiles {

/// A PDF of `pages` A4 pages, each showing `text` and its page number.
inline QString WritePdf(const QString& path, int pages, const QString& text = QStringLiteral("SAFETY DATA SHEET"))
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&writer);
    QFont f = p.font();
    f.setPointSize(28);
    p.setFont(f);
    for (int i = 1; i <= pages; ++i) {
        if (i > 1) writer.newPage();
        p.drawText(QRect(0, 0, writer.width(), writer.height() / 2), Qt::AlignCenter,
                   text + QStringLiteral(" PAGE %1").arg(i));
    }
    p.end();
    return path;
}

/// The PDF at plain rewritten to path with a user password (AES-256).
inline QString WriteLockedPdf(const QString& plain, const QString& path, const char* userPassword)
{
    QPDF pdf;
    pdf.processFile(plain.toLocal8Bit().constData());
    QPDFWriter w(pdf, path.toLocal8Bit().constData());
    w.setR6EncryptionParameters(userPassword, "owner-secret", true, true, true, true, true, true, qpdf_r3p_full, true);
    w.write();
    return path;
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

/// A w x h picture, a coloured band over white, saved in the format of path's extension.
inline QString WritePicture(const QString& path, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, w, h / 3, QColor(200, 30, 30));
    p.end();
    img.save(path);
    return path;
}

}  // namespace msdsfiles
