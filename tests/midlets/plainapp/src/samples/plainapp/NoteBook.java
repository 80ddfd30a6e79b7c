package samples.plainapp;

import java.util.Vector;

/** The last few notes, newest first. */
public class NoteBook {
    private final Vector notes = new Vector();
    private final int capacity;

    public NoteBook(int capacity) {
        this.capacity = capacity;
    }

    public void add(String note) {
        if (note == null || note.trim().length() == 0) {
            return;
        }
        notes.insertElementAt(note.trim(), 0);
        if (notes.size() > capacity) {
            notes.removeElementAt(notes.size() - 1);
        }
    }

    public int size() {
        return notes.size();
    }

    public String toText() {
        StringBuffer text = new StringBuffer();
        for (int i = 0; i < notes.size(); i++) {
            if (i > 0) {
                text.append('\n');
            }
            text.append((String) notes.elementAt(i));
        }
        return text.toString();
    }
}
