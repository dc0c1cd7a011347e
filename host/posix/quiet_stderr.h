// Keeps libraries' own chatter off the user's stderr while they start up
// (ALSA's lines when there is no sound card, a display library's complaint
// about its runtime folder): the program says what happened in its own line.
#pragma once

namespace host {

class QuietStderr {
public:
    QuietStderr();   // stderr goes to /dev/null
    ~QuietStderr();  // and comes back
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace host
