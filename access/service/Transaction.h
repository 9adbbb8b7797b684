#pragma once

#include "core/db/DataBase.h"

// One transaction on an open connection: rolled back when it goes out of scope uncommitted, so
// every early return of a failing statement leaves nothing half done.
class Transaction {
public:
    // A transaction that only reads takes no write lock (see CDataBase::ReadTransBegin).
    struct Reading {};

    explicit Transaction(CDataBase& db) : m_db(db) { m_result = db.TransBegin(); }
    Transaction(CDataBase& db, Reading) : m_db(db) { m_result = db.ReadTransBegin(); }
    ~Transaction()
    {
        if (m_result >= 0 && !m_done)
            m_db.TransRollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The result of the begin: 0, or its error code.
    int Begun() const { return m_result; }
    int Commit()
    {
        const int result = m_db.TransCommit();
        m_done = result >= 0;
        return result;
    }

private:
    CDataBase& m_db;
    int m_result = 0;
    bool m_done = false;
};
