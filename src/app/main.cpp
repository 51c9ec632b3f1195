// tovi [--ini FILE] [--screenshots DIR] [DRAWING.dxf]: the tool window and the drawing window.
#include <QApplication>
#include <QCommandLineParser>

#include "app/application.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Tovi日影: shadow and sky-factor studies"));
  parser.addHelpOption();
  QCommandLineOption ini(QStringLiteral("ini"), QStringLiteral("Settings file to read and write."),
                         QStringLiteral("FILE"));
  QCommandLineOption shots(QStringLiteral("screenshots"),
                           QStringLiteral("Save a picture of each tab and of the drawing window to DIR, then exit."),
                           QStringLiteral("DIR"));
  parser.addOption(ini);
  parser.addOption(shots);
  parser.addPositionalArgument(QStringLiteral("drawing"), QStringLiteral("DXF drawing to open."),
                               QStringLiteral("[DRAWING.dxf]"));
  parser.process(app);

  tovi::AppOptions options;
  options.iniOverride = parser.value(ini).toStdString();
  options.screenshotDir = parser.value(shots);
  if (!parser.positionalArguments().isEmpty()) options.drawing = parser.positionalArguments().first();
  return tovi::RunApplication(app, options);
}
