# Where `cmake --install` puts the pack, as GNUInstallDirs names the folders
# (each relative to CMAKE_INSTALL_PREFIX, or absolute):
#
#   ZENTH_INSTALL_GAMESDIR   zenthapp, wavedemo, logoview (default: bin;
#                            the Debian package says games)
#   ZENTH_INSTALL_DATADIR    quazmor.pcx, zenth.v (default:
#                            share/zenth-pack; Debian: share/games/zenth-pack)
#   ZENTH_INSTALL_MODULEDIR  modules the programs load at run time (default:
#                            lib/zenth-pack; Debian: lib/games/zenth-pack)
#   CMAKE_INSTALL_BINDIR     ansirender, a tool, not a game
#
# The programs find the data and module folders from their own executable's
# folder, by the relative paths computed here (ZENTH_DATA_FROM_BIN,
# ZENTH_MODULES_FROM_BIN): an install moved as a whole keeps working, and no
# absolute path is compiled in.
include(GNUInstallDirs)

set(ZENTH_INSTALL_GAMESDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
    "Where zenthapp, wavedemo and logoview are installed")
set(ZENTH_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/zenth-pack CACHE STRING
    "Where the programs' data files are installed")
set(ZENTH_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/zenth-pack CACHE STRING
    "Where modules the programs load at run time are installed")

# The folder as an absolute path; the relative path between two folders
# under the one prefix does not depend on it.
function(zenth_install_full out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

zenth_install_full(games_full ${ZENTH_INSTALL_GAMESDIR})
zenth_install_full(data_full ${ZENTH_INSTALL_DATADIR})
zenth_install_full(module_full ${ZENTH_INSTALL_MODULEDIR})
file(RELATIVE_PATH ZENTH_DATA_FROM_BIN ${games_full} ${data_full})
file(RELATIVE_PATH ZENTH_MODULES_FROM_BIN ${games_full} ${module_full})

# Modules the programs load at run time (a target property list the front
# ends' folders add to, see dist/CMakeLists.txt).
define_property(GLOBAL PROPERTY ZENTH_RUNTIME_MODULES
                BRIEF_DOCS "Shared modules the programs load at run time"
                FULL_DOCS "Installed into ZENTH_INSTALL_MODULEDIR; in the pack folder beside the programs.")
