#pragma once

// A throw-away PostgreSQL cluster for tests of the server kind of the database layer: made with
// the server programs in a temporary folder, reached through a socket there (no TCP port), with
// an empty database "Tamrit2", and stopped with the object. Where no server programs can be run,
// Start fails with the reason, and the tests skip.

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PgTestCluster {
public:
    PgTestCluster() = default;
    ~PgTestCluster() { Stop(); }
    PgTestCluster(const PgTestCluster&) = delete;
    PgTestCluster& operator=(const PgTestCluster&) = delete;

    bool Start(QString& why);
    void Stop();
    // The server setting of CDataBase for this cluster ("folder,port").
    QString Server() const;

private:
    bool Run(const char* program, const QStringList& args, QString& why);

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/korvel-pg-XXXXXX")};
    QStringList m_prefix;
    bool m_started = false;
};

// Points the server kind of the database layer at a cluster while it lives (user "postgres"),
// and back to the defaults after.
class PgServerSetting {
public:
    explicit PgServerSetting(const PgTestCluster& cluster);
    ~PgServerSetting();
    PgServerSetting(const PgServerSetting&) = delete;
    PgServerSetting& operator=(const PgServerSetting&) = delete;
};
