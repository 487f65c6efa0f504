// Every desk's texts fit their widgets at the zooms a clerk uses: each list tab of every
// desk code at 100 % and 110 %.

#include "DeskFixture.h"
#include "desks/common/DeskFrame.h"
#include "platform/ui/PageControl.h"
#include "support/WidgetTextsFit.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

void Settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

class DeskTextsFit : public DeskTest {
protected:
    void TearDown() override
    {
        ScreenZoom = 100;
        DeskTest::TearDown();
    }
    /// The cut texts of the desk's tab, each led by where it was seen.
    QStringList CutOn(TDeskFrame* desk, TTabSheet* tab, const QString& where)
    {
        desk->GoToTab(tab);
        Settle();
        QStringList cut;
        for (const QString& c : WidgetTextsFit::TextsCutOff(desk)) cut << where + " " + tab->objectName() + " " + c;
        return cut;
    }
};

TEST_F(DeskTextsFit, EveryDesksTextsFitAtOneHundredAndOneHundredTenPercent)
{
    const char* codes[] = {"DP", "DL", "DT", "CP", "CL", "CT", "FP", "FL", "FT", "TP", "TT",
                           "VP", "VT", "MP", "ML", "MR", "AP", "AT", "SP", "SL", "ST", "PP", "PR"};
    TFBase menu(QStringLiteral("FWarehousesMenu"));
    menu.show();
    Settle();
    QStringList cut;
    for (const int zoom : {100, 110}) {
        ScreenZoom = zoom;
        const QString at = QString::number(zoom) + "%";
        for (const char* c : codes) {
            const QString code = QLatin1String(c);
            Session->DeskModeCode = code;
            std::unique_ptr<TFBase> made(CreateDesk(code, &menu));
            auto* desk = dynamic_cast<TDeskFrame*>(made.get());
            ASSERT_NE(desk, nullptr) << c;
            desk->show();
            Settle();
            for (TTabSheet* tab : {desk->Tab_Orders, desk->Tab_DT, desk->Tab_Reprint})
                if (tab) cut << CutOn(desk, tab, at + " " + code);
            desk->close();
            Settle();
        }
    }
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " cut:\n" << cut.join("\n").toStdString();
}

}  // namespace
