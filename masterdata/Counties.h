#pragma once
// TFCounties: the county picker of the site and customer registers, the desks and the
// county correction of a posted ticket, and the register of USA_COUNTIES, which the
// superuser can fill from a text file.  In and out: SessionCountyUniqueNum (0 after
// "Remove County Info from Ticket") and SessionCountyName (empty without a pick).

#include "ThinNet/ThinClientDataSet.h"
#include "masterdata/PickerBase.h"

class QLabel;
class TColorSpeedButton;

class TFCounties : public TFPickerBase {
    Q_OBJECT
public:
    explicit TFCounties(QWidget* owner = nullptr);

    TThinClientDataSet ThinUSA_Counties;
    QLabel* LHeader1;
    QLabel* LHeader2;
    TColorSpeedButton* BtRemoveCountyInfo;
    TColorSpeedButton* BtImportCounties;
    /// The heading set by the caller ("Set County Info on Ticket: Ticket: ..."); a
    /// caption the caller gives the window before showing it is taken as the heading too.
    QString CountyHeader;

    void FormShow() override;
    void TabEntry();
    void BtRemoveCountyInfoClick();
    void BtInsertClick() override;
    void BtDeleteClick() override;
    void BtPostClick() override;
    /// Asks for the file, then ImportCounties.
    void BtImportCountiesClick();
    /// Reads a county file into the list as pending rows; every line read counts on the
    /// button.  A line that is not text or wider than the columns stops the import with
    /// its line number (earlier lines stay pending).  Returns the rows added.
    int ImportCounties(const QString& fileName);

protected:
    void OpenPickList() override;
    void PickRow() override;
    void NoPick() override;
    void changeEvent(QEvent* e) override;

private:
    /// The lookups that still put the cursor on the caller's county (the show's and the
    /// one after it).
    int FLocateRuns = 0;
    bool FTakeCallerTitle = false;
    /// The whole table, for the import's test of duplicates (the list may be filtered).
    TThinClientDataSet FAllCounties;
};
