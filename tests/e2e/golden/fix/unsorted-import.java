/* A comment between two imports. */
import java.io.File;
import java.net.URI;
import java.util.List;
import java.util.Map;

class UnsortedImport {}
