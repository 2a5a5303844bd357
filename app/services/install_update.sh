#!/bin/sh
# Installs a downloaded and verified Lumo update. The running program starts it detached and then
# quits:
#   sh install_update.sh <pid> <package> <target> <executable>
# pid: the process to wait for; package: the gzip tar archive in the update's private temporary
# directory; target: the install tree (the prefix holding bin/lumo); executable: the program that
# ran, started again when the install fails. All four are made by Lumo; they are only ever used
# as quoted words.
#
# The package holds an install tree (bin/lumo, lib/..., share/...) at its top or inside its first
# folder. Only the files the package brings are backed up and replaced, each through a sibling
# file that is renamed over it, so a failure part way can be undone exactly: files that the
# package added are removed and the backed-up ones are put back.

set -u
umask 077

wait_pid=$1
package=$2
target=$3
executable=$4

work=$(dirname -- "$package")
expanded=$work/expanded
backup=$work/backup
files=$work/files.list
added=$work/added.list
exited=$work/new-version-exited
error_file=$work/install-error.txt

cd / || exit 1

# Starts a program detached from this script, with nothing on its standard streams.
start_program() {
    "$1" </dev/null >/dev/null 2>&1 &
}

# Writes the failure to install-error.txt and starts the program that ran before, if it exists.
finish_failed() {
    printf '%s\n' "$1" >"$error_file"
    if [ -f "$executable" ] && [ -x "$executable" ]; then
        start_program "$executable"
    fi
    exit 1
}

# Copies one file (relative path $3) from tree $1 into tree $2 through a sibling that is renamed
# over the destination.
place_file() {
    place_directory=$(dirname -- "$2/$3")
    mkdir -p -- "$place_directory" &&
        rm -f -- "$2/$3.lumo-update-new" &&
        cp -P -p -- "$1/$3" "$2/$3.lumo-update-new" &&
        mv -f -- "$2/$3.lumo-update-new" "$2/$3"
}

# Puts the install tree back as it was before the copy: files the package added are removed, the
# backed-up files are copied back.
restore_backup() {
    while IFS= read -r name; do
        rm -f -- "$target/$name"
    done <"$added"
    (cd "$backup" && find . ! -type d -print) >"$work/restore.list" || return 1
    while IFS= read -r name; do
        place_file "$backup" "$target" "$name" || return 1
    done <"$work/restore.list"
}

# Undoes the copy, then fails with the given text.
fail_restored() {
    if ! restore_backup; then
        finish_failed "$1（恢复旧版本时出错）"
    fi
    finish_failed "$1"
}

# 1. Wait until the running program has ended.
while kill -0 "$wait_pid" 2>/dev/null; do
    sleep 0.2 2>/dev/null || sleep 1
done

# 2. Unpack the package into "expanded" beside it.
rm -rf -- "$expanded"
mkdir -- "$expanded" || finish_failed "无法创建解压目录"
tar -xzf "$package" -C "$expanded" || finish_failed "更新包无法解压"

# 3. Find the install tree that holds bin/lumo.
source=
if [ -f "$expanded/bin/lumo" ]; then
    source=$expanded
else
    for folder in "$expanded"/*/; do
        if [ -f "$folder/bin/lumo" ]; then
            source=${folder%/}
            break
        fi
    done
fi
[ -n "$source" ] || finish_failed "安装包缺少 bin/lumo"

# The executable's name inside the tree. When it is not "lumo" (an older name), it is replaced by
# the new program too, so that shortcuts and login entries naming it keep working.
case $executable in
"$target"/*) old_name=${executable#"$target"/} ;;
*) finish_failed "安装目录与程序位置不一致" ;;
esac

# 4. Back up every file of the install tree that the package replaces; note the ones it adds.
(cd "$source" && find . ! -type d -print) >"$files" || finish_failed "无法读取更新包内容"
if [ "$old_name" != "bin/lumo" ]; then
    printf '%s\n' "./$old_name" >>"$files"
fi
rm -rf -- "$backup"
mkdir -- "$backup" || finish_failed "无法创建备份目录"
: >"$added"
while IFS= read -r name; do
    if [ -e "$target/$name" ] || [ -L "$target/$name" ]; then
        place_file "$target" "$backup" "$name" || finish_failed "备份旧版本失败"
    else
        printf '%s\n' "$name" >>"$added"
    fi
done <"$files"

# 5. Copy the new files into the install tree.
(cd "$source" && find . ! -type d -print) >"$files" || fail_restored "无法读取更新包内容"
while IFS= read -r name; do
    place_file "$source" "$target" "$name" || fail_restored "复制新版本失败"
done <"$files"

# 6. Keep the old name working.
if [ "$old_name" != "bin/lumo" ]; then
    if ! { cp -p -- "$target/bin/lumo" "$executable.lumo-update-new" &&
        mv -f -- "$executable.lumo-update-new" "$executable"; }; then
        fail_restored "复制新版本失败"
    fi
fi

# 7. Start the new version; if it has ended within two seconds, it does not work here.
rm -f -- "$exited"
("$target/bin/lumo" </dev/null >/dev/null 2>&1; : >"$exited") &
sleep 2
if [ -e "$exited" ]; then
    fail_restored "新版本启动后立即退出，已恢复旧版本"
fi
exit 0
