#pragma once

// The program the click walk goes through: a copy of the built program folder, started as main()
// starts it with both plug-ins, the Administrator logged in, and a database seeded through the
// program's own services with a few records of every kind (the event and alarm records are
// written as an upload stores them: no device gives any). Its devices answer nowhere: the
// controllers, the face terminal and the serial bus sit on addresses where nothing listens.

#include "tests/system/RoadDriver.h"

#include <gtest/gtest.h>

#include <memory>

class CDockQueryResult;

namespace walk {

// The open query site's form: its Query button, clicked once it is offered. The site's result pane;
// null when the site has no form with a Query button, or the button is not offered.
CDockQueryResult* ClickQueryButton(road::Operator& op);

class WalkProgram {
public:
    WalkProgram();
    ~WalkProgram();
    WalkProgram(const WalkProgram&) = delete;
    WalkProgram& operator=(const WalkProgram&) = delete;

    // Starts the program and seeds its database; false (with a message) when it could not.
    bool Start(QString& failure);
    // Closes the main window (the backup offered is declined) and ends the program.
    void ShutDown();
    CKorvelFrame* Frame() const { return m_run ? m_run->Frame() : nullptr; }
    CKorvelApp& App() { return m_run->App(); }
    road::Operator& Op() { return *m_op; }

private:
    bool Seed(QString& failure);

    road::ProgramCopy m_copy;
    std::unique_ptr<road::ProgramRun> m_run;
    std::unique_ptr<road::Operator> m_op;
    CUser m_savedUser;
};

// Cases of a parameter (a workspace) over one program started for the whole suite.
class SharedProgramSuite : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        s_program = new WalkProgram;
        QString failure;
        if (!s_program->Start(failure))
            ADD_FAILURE() << failure.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_program;
        s_program = nullptr;
    }
    static WalkProgram& Program() { return *s_program; }

private:
    static inline WalkProgram* s_program = nullptr;
};

} // namespace walk
