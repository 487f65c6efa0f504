#pragma once
// Drawing generated pages on a device: the preview's widget, a QPrinter or a
// QPdfWriter.  The pages carry every position, so each device only scales.

#include <QList>
#include <QPainter>
#include <QStringList>

#include "platform/report/Page.h"

namespace qvn::report {

struct TppPrintRequest;

/// Draws one page; dpi maps the page's inches to the painter's device units and
/// origin is where the paper's corner lands.
void RenderPage(QPainter& painter, const TppPageList& pages, int index, double dpi, QPointF origin = {});

/// The page indexes a request selects (page list, odd/even), in print order.
QList<int> SelectPages(const TppPageList& pages, const TppPrintRequest& request);

/// Writes the selected pages to a PDF file: vector text, fonts embedded once per
/// document, each distinct image stored once.  False when the file cannot be written.
bool WritePdf(const TppPageList& pages, const TppPrintRequest& request);

/// A device that writes files, as "Print to file" offers it.
struct TppFileDevice {
    QString Name;       // the device type ("PDFFile")
    QString Caption;    // shown in the print dialog
    QString Extension;  // without the dot
    QString Filter;     // of the save dialog
};
/// PDF, XLS and picture files (PNG, JPEG, BMP).
const QList<TppFileDevice>& FileDevices();
/// The file device of that name; nullptr for a printer, the screen or an unknown name.
const TppFileDevice* FileDeviceNamed(const QString& name);

/// Writes each selected page as a picture of the request's file device, one file per page
/// named after the request's file with the page number ("Report_2.png").  The names written
/// go to written; false when one cannot be written.
bool WritePictures(const TppPageList& pages, const TppPrintRequest& request, QStringList* written);
/// The file a picture device writes a page to.
QString PictureFileName(const QString& fileName, int pageNo);

/// Writes the text items of the selected pages into a workbook of one sheet: each printed
/// line a row, each item in the column of its left edge, numbers as numbers.
bool WriteXls(const TppPageList& pages, const TppPrintRequest& request, const QString& sheetName);

/// Sends the selected pages to a printer (name, tray, copies, collate, document name).
/// On CUPS the tray goes to the job as its InputSlot option; a tray the printer does
/// not know leaves the job on the printer's default tray.
bool PrintPages(const TppPageList& pages, const TppPrintRequest& request);

/// The trays (input slots) a printer offers, by the names a job takes them under; an empty
/// name or "Default" is the default printer.  Empty when there is no such printer.
QStringList PrinterBinNames(const QString& printerName);

}  // namespace qvn::report
