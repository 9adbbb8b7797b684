#!/bin/sh
# Starts Korvel twice from a copy of the program folder: the first start lays out the folders,
# creates the database and writes the profile; the second finds and opens them.
set -eu
program_dir="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$program_dir"/. "$work"/
rm -rf "$work/Database" "$work/Photos" "$work/Snapshots" "$work/Maps" "$work/profile.xml"

first=$(QT_QPA_PLATFORM=offscreen "$work/Korvel" 2>/dev/null)
echo "$first"
echo "$first" | grep -q "^Created database $work/Database/Property2.mdb ([1-9][0-9]* tables)$"
echo "$first" | grep -q "^Created $work/Maps$"
test -s "$work/profile.xml"

second=$(QT_QPA_PLATFORM=offscreen "$work/Korvel" 2>/dev/null)
echo "$second"
echo "$second" | grep -q "^Opened database $work/Database/Property2.mdb"
echo "$second" | grep -q "^Found $work/Photos$"
