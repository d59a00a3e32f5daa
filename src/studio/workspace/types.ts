// What the studio gives the workspace besides the sync provider.
export interface WorkspaceConversation {
  appendPrompt: (text: string) => void;
  sendMessage: (text: string, options: { source: string }) => void;
  unbuiltCodeEdits: boolean;
  markCodeEditSaved: () => void;
  clearCodeEditDirty: () => void;
  isGenerating: boolean;
}

export type MenuTarget = { kind: 'tab'; path: string } | { kind: 'file'; path: string } | { kind: 'folder'; path: string };

export interface OpenMenu {
  target: MenuTarget;
  x: number;
  y: number;
}

export interface NewRow {
  kind: 'file' | 'folder';
  parentPath: string;
  source: 'context-menu' | 'navbar';
}
