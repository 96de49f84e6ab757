// Entry point of the configurator window. It takes no command line into
// account and returns 0; an exception that escapes start-up or the event
// loop is shown to the user (those from event handlers are shown by the
// application object, and the loop goes on).

#include "app/MainUnit.h"
#include "ui/TApplication.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  try {
    application.Initialize();
    application.CreateForm(MainForm);
    application.Run();
  } catch (...) {
    TApplication::ShowCurrentException();
  }
  return 0;
}
