src/tarvenix_autogen/timestamp: \
  /work/main/src/CMakeLists.txt \
  /work/main/src/app/main.cpp \
  /usr/bin/cmake
