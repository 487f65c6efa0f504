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

/// Sends the selected pages to a printer (name, tray, copies, collate, document name).
/// On CUPS the tray goes to the job as its InputSlot option; a tray the printer does
/// not know leaves the job on the printer's default tray.
bool PrintPages(const TppPageList& pages, const TppPrintRequest& request);

/// The trays (input slots) a printer offers, by the names a job takes them under; an empty
/// name or "Default" is the default printer.  Empty when there is no such printer.
QStringList PrinterBinNames(const QString& printerName);

}  // namespace qvn::report
