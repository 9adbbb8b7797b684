/* A plain C caller of the library: open a controller, set and read its clock, download a week
 * schedule and a card, read back and clear its events, close.
 *   pellogen_c_client PORT EVENTS   (a controller at bus address 1 on 127.0.0.1:PORT, password 0x1234,
 *                                    holding EVENTS event records)
 * Exit status 0 when every step gave what it should; each failure is named on stderr. */
#include "Pellogen.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define LOOPBACK 0x7F000001u
#define BUS_ADDRESS 1u
#define PASSWORD 0x1234u
#define WEEK_TABLE 3u
#define CARD_RECORD 7u
#define CARD_NUMBER 12345678u
#define NO_RECORD (-625)

static int failures = 0;

static void Check(int ok, const char* what, int value)
{
    if (!ok) {
        fprintf(stderr, "pellogen_c_client: %s (%d)\n", what, value);
        ++failures;
    }
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: pellogen_c_client PORT EVENTS\n");
        return 2;
    }
    const CommParams params = {PELLOGEN_LINK_TCP, LOOPBACK, (uint32_t)atoi(argv[1])};
    const int expectedEvents = atoi(argv[2]);

    Check(QV_CT_GetSDKVersion() == 0x000200A0, "SDK version", QV_CT_GetSDKVersion());

    CtrlHandle handle = NULL;
    int r = QV_CT_OpenController(-1, &params, BUS_ADDRESS, PASSWORD, NULL, &handle);
    Check(r == 0 && handle != NULL, "open with detection", r);
    if (r != 0)
        return 1;

    const SystemTime set = {2030, 5, 1, 6, 7, 8, 9, 0};
    r = QV_CT_SetTime(handle, &set);
    Check(r == 0, "set the clock", r);
    SystemTime got;
    memset(&got, 0, sizeof got);
    r = QV_CT_GetTime(handle, &got);
    Check(r == 0, "read the clock", r);
    Check(got.year == 2030 && got.month == 5 && got.day == 6 && got.hour == 7 && got.minute == 8 && got.second == 9,
          "the clock reads back as set", got.year);

    /* Monday (day 1 of a week that starts on Sunday) 08:00-18:00, every other segment unused. */
    uint8_t week[PELLOGEN_WEEK_BYTES];
    memset(week, 0, sizeof week);
    week[12] = 8;
    week[14] = 18;
    r = QV_CT_SetWeekSchedule(handle, WEEK_TABLE, week);
    Check(r == 0, "download a week schedule", r);

    CardParam card;
    memset(&card, 0, sizeof card);
    card.EmployeesID = 2;
    card.ValidDate.year = 2031;
    card.ValidDate.month = 12;
    card.ValidDate.day = 31;
    card.Password = u"123456";
    card.EmployeeName = u"Ann";
    r = QV_CT_SetCard(handle, CARD_RECORD, 0, CARD_NUMBER, 0, 0, &card);
    Check(r == 0, "download a card", r);

    /* The batch buffer, aligned for the records behind the header. */
    static union {
        MonitorRecord header;
        CtrlEventRecord event;
        uint8_t bytes[PELLOGEN_BATCH_BUFFER_SIZE];
    } batch;
    int events = 0;
    for (int reads = 0; reads < 100; ++reads) {
        r = QV_CT_GetEventRecord(handle, &batch.header);
        if (r < 0)
            break;
        Check(batch.header.kind == PELLOGEN_BATCH_EVENTS, "an event batch", batch.header.kind);
        const CtrlEventRecord* records = (const CtrlEventRecord*)(&batch.header + 1);
        for (int i = 0; i < batch.header.count; ++i)
            Check(records[i].cardLow != 0, "an event carries its card", (int)records[i].cardLow);
        events += batch.header.count;
        if (r == 0)
            break;
    }
    Check(r >= 0 || r == NO_RECORD, "read the events", r);
    Check(events == expectedEvents, "every event read back", events);
    r = QV_CT_ClearAllEventRecord(handle);
    Check(r == 0, "clear the events", r);

    Check(QV_CT_SetTime(NULL, &set) == -2, "a null handle is refused", 0);
    QV_CT_CloseController(handle);
    return failures == 0 ? 0 : 1;
}
