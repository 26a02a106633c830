// A Swing text area as Java programs have it: opens FILE with its name as the window's title, and
// Ctrl+S writes the text back in UTF-8.
import java.awt.event.ActionEvent;
import java.awt.event.InputEvent;
import java.awt.event.KeyEvent;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import javax.swing.AbstractAction;
import javax.swing.JFrame;
import javax.swing.JScrollPane;
import javax.swing.JTextArea;
import javax.swing.KeyStroke;
import javax.swing.SwingUtilities;

public class SwingEditor {
    public static void main(String[] args) throws IOException {
        final Path file = Path.of(args[0]);
        final String text = Files.readString(file, StandardCharsets.UTF_8);
        SwingUtilities.invokeLater(() -> {
            JFrame frame = new JFrame(file.getFileName().toString());
            JTextArea area = new JTextArea(text, 20, 60);
            area.getInputMap().put(KeyStroke.getKeyStroke(KeyEvent.VK_S, InputEvent.CTRL_DOWN_MASK), "save");
            area.getActionMap().put("save", new AbstractAction() {
                @Override
                public void actionPerformed(ActionEvent event) {
                    try {
                        Files.writeString(file, area.getText(), StandardCharsets.UTF_8);
                    } catch (IOException e) {
                        System.err.println("cannot save " + file + ": " + e.getMessage());
                    }
                }
            });
            frame.add(new JScrollPane(area));
            frame.setDefaultCloseOperation(JFrame.EXIT_ON_CLOSE);
            frame.pack();
            frame.setVisible(true);
            area.requestFocusInWindow();
        });
    }
}
