#pragma once
// The keys one printed LSD cell carries from its drawing to a click in the preview.

#include <QObject>

class TmyWellsiteInfo : public QObject {
    Q_OBJECT
public:
    TmyWellsiteInfo(QObject* owner, int siteUniqueNum, int houseUniqueNum)
        : QObject(owner), SiteUniqueNum(siteUniqueNum), HouseUniqueNum(houseUniqueNum)
    {
    }
    int SiteUniqueNum;
    int HouseUniqueNum;
};
