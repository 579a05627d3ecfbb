# `make package`: a Debian package of what `cmake --install` installs, to
# /usr. The libraries come from dpkg-shlibdeps; the rest is what the
# application needs at run time that no library link shows.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tremora)
set(CPACK_PACKAGE_VENDOR "Tremora")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese earthquake and tsunami bulletins on a map, with alerts")
set(CPACK_PACKAGE_DESCRIPTION
    "Tremora watches the P2PQuake relay of Japan Meteorological Agency bulletins (earthquake information, \
early warnings, tsunami warnings) and the USGS feed of overseas earthquakes, shows them on a map and \
announces important ones with desktop notifications, alarm sounds and Japanese speech. Its interface is \
in Japanese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tremora developers <tremora@vellum.dev>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Japanese text in the web view; MP3 clips decoded by WebKit's GStreamer;
# Japanese speech through the open_jtalk program and its dictionary.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-noto-cjk, gstreamer1.0-plugins-good, gstreamer1.0-libav, open-jtalk, open-jtalk-mecab-naist-jdic")
# Sound output through PulseAudio or PipeWire's PulseAudio server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-pulseaudio")
# GNOME shows the status item (and so hides the window on close) only with this extension.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
include(CPack)
