#include "access/service/DataService.h"

#include "access/service/RecordIds.h"
#include "access/service/ServiceStop.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"

CDataService::CDataService(std::atomic<int>* stopFlag, ServiceFlavour flavour) : m_stop(stopFlag), m_flavour(flavour) {}

int CDataService::GetID(int& id, CDataBase& db, const QString& table, const QString& column, int lo, int hi,
                        int fillGaps)
{
    return AllocateId(id, db, table, column, lo, hi, fillGaps != 0);
}

int CDataService::GetGapIDNoDel(int& id, CDataBase& db, const QString& table, const QString& column, int lo, int hi,
                                quint8 mark)
{
    return AllocateIdNoDel(id, db, table, column, lo, hi, mark);
}

int CDataService::OpenDatabase(CDataBase& db)
{
    return db.Open(QStringLiteral("Property2.mdb"), 1, GetDBType());
}

bool CDataService::Stopped() const
{
    return StopRequested(m_stop);
}
