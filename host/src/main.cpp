#include "app/app.hpp"

namespace tremora::assets {
const Table& app_files();   // generated from the built page and assets/
const Table& host_files();  // the speech voice and the icon
}  // namespace tremora::assets

int main(int argc, char** argv) {
  return tremora::app::run_application(argc, argv, tremora::assets::app_files(), tremora::assets::host_files());
}
