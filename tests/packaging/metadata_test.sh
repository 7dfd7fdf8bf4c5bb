#!/bin/sh
# The desktop entry and the AppStream metadata describe the program alike:
# the same categories and the same keywords, so that menus and software
# centres file and find it in the same places.
#   metadata_test.sh DESKTOP_ENTRY METAINFO
set -u
entry=$1
metainfo=$2
list() { tr ';' '\n' | sed '/^$/d' | sort; }
desktop_categories=$(sed -n 's/^Categories=//p' "$entry" | list)
desktop_keywords=$(sed -n 's/^Keywords=//p' "$entry" | list)
appstream_categories=$(sed -n 's|.*<category>\(.*\)</category>.*|\1|p' "$metainfo" | sort)
appstream_keywords=$(sed -n 's|.*<keyword>\(.*\)</keyword>.*|\1|p' "$metainfo" | sort)
status=0
if [ -z "$desktop_categories" ] || [ "$desktop_categories" != "$appstream_categories" ]; then
    echo "FAILED: categories: desktop entry '$desktop_categories', AppStream '$appstream_categories'" >&2
    status=1
fi
if [ -z "$desktop_keywords" ] || [ "$desktop_keywords" != "$appstream_keywords" ]; then
    echo "FAILED: keywords: desktop entry '$desktop_keywords', AppStream '$appstream_keywords'" >&2
    status=1
fi
exit $status
