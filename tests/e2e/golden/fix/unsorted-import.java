/* Module imports sort among themselves. */
import module java.base;
import module java.compiler;
import module java.sql;
import module jdk.jshell;

/* A comment between two imports. */
import java.io.File;
import java.net.URI;
import java.util.List;
import java.util.Map;

class UnsortedImport {}
