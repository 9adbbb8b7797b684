#include "tests/support/HelpTopicHost.h"

int HelpTopicHost::OnContextHelp(unsigned topic)
{
    topics.push_back(int(topic));
    return 0;
}
