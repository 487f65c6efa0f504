#pragma once
// What the stock desks' ticket reports share: the printed header's and lines' texts,
// texts worked out as their band prints, the logo, the shading behind the line captions,
// the tank row and the dangerous-goods columns of a line, and the manufacture plant's
// footer row.

#include "platform/report/Report.h"

#include <QString>
#include <functional>

class TThinClientDataSet;

namespace qvn::report {
class TppDataPipeline;
}

namespace StockReport {

/// A column of the printed header, trimmed.
QString HeadText(const TThinClientDataSet& header, const char* field);
/// A column of the line being printed, trimmed; empty without a pipeline.
QString PipeText(qvn::report::TppDataPipeline* pipe, const char* field);
double PipeFloat(qvn::report::TppDataPipeline* pipe, const char* field);
/// A column of the wholesaler whose name prints on the ticket (TDM.ThinWholeSalers).
QString Wholesaler(const char* field);
/// A company column of the heading as it prints: the warehouse's `houseField` when the
/// warehouse's logo goes on every ticket and the warehouse is listed, else the
/// wholesaler's `wholeField`.
std::function<QString()> HouseOrWholesaler(const char* houseField, const char* wholeField);

/// A line's product memo: the dangerous-goods description (dangerous lines), the product,
/// its lots and note, and a blank line after a dangerous line or a note.
QString ProductMemo(qvn::report::TppDataPipeline* lines, bool dangerous);
/// The line's product memo (ProductMemo of `pipe`), stretching with it.
qvn::report::TppMemo* AddProductMemo(qvn::report::TppBand* band, const QString& name, qvn::report::TppDataPipeline* pipe,
                                     bool dangerous, double left, double top, double width);
/// A column `field` of the line, shown with `format` when one is given.
qvn::report::TppDBText* AddLineText(qvn::report::TppBand* band, const QString& name, qvn::report::TppDataPipeline* pipe,
                                    const char* field, double left, double top, double width,
                                    const QString& format = QString());
/// A quantity moved up or down: "+" or "-" and the figure with its needless decimals
/// dropped; empty when nothing moved.
QString SignedQuantityText(double debit, double credit);

/// A text worked out by `text` when its band prints.
qvn::report::TppVariable* AddText(qvn::report::TppBand* band, const QString& name, double left, double top,
                                  double width, std::function<QString()> text);
qvn::report::TppLabel* AddCaption(qvn::report::TppBand* band, const QString& name, double left, double top,
                                  double width, const QString& caption);
/// Makes every text of the band that has no print event work itself out as it prints.
void CalcOnPrint(qvn::report::TppBand* band);

/// The logo at the top left of a ticket's heading; the desk's print path fills it.
qvn::report::TppImage* AddTicketLogo(qvn::report::TppBand* band, double left, double top, double width,
                                     double height, const QString& name = QStringLiteral("DTLogo"));
/// The shape behind a line subreport's column captions, to be added before them.  With
/// the warehouse's dangerous-in-red option the dangerous subreport's shape prints red
/// (brush and pen) with the captions after it white; otherwise it takes the page's
/// colour and the captions are black.
qvn::report::TppShape* AddLinesTitleShape(qvn::report::TppBand* title, bool dangerous, double left, double top,
                                          double width, double height);
/// "TANK " + TANK_NAME, with "O/W" oil "/" water when the line has a split; printed only
/// for a line in a tank.
qvn::report::TppVariable* AddTankRow(qvn::report::TppBand* band, qvn::report::TppDataPipeline* pipe, bool dangerous,
                                     double left, double top, double width);
/// A dangerous-goods class with one decimal, or none when whole ("3", "6.1").
QString ClassFigure(double value);
/// The dangerous-goods captions "PRIM CLASS", "SUB CLASS", "UN", "P.G." from `left`
/// (1.42 inch wide in all).
void AddDangerousCaptions(qvn::report::TppBand* title, double left, double top, double height,
                          const std::function<void(qvn::report::TppLabel*)>& style = {});
/// The line's class, sub classes "(n)", UN number (blank when 0) and packing group under
/// those captions.
void AddDangerousColumns(qvn::report::TppBand* band, qvn::report::TppDataPipeline* pipe, double left, double top);
/// The manufacture plant's footer row: the release text (tag 1), the "Prepaid" box
/// (tag 2) and its caption (tag 3), laid out by LayoutFooterCheckRow at each report
/// start with the box checked by `prepaid`.
void AddFooterCheckRow(qvn::report::TppReport& report, qvn::report::TppBand* foot, std::function<QString()> releaseText,
                       std::function<bool()> prepaid);

}  // namespace StockReport
