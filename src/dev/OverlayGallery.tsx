// The kit's overlays side by side for the gallery page: a modal, a menu and a side
// drawer, each with a trigger, and a log of what their actions saw.
import { useState } from 'react';
import { Button, Menu, Modal, SideDrawer, Surface } from '../components/kit';

export function OverlayGallery() {
  const [modal, setModal] = useState(false);
  const [drawer, setDrawer] = useState(false);
  const [log, setLog] = useState<string[]>([]);
  const note = (line: string) => setLog((l) => [...l, line]);
  return (
    <Surface className="flex flex-wrap items-center gap-3">
      <Button onClick={() => setModal(true)}>Open dialog</Button>
      <Menu
        label="Game actions"
        trigger={<Button variant="outline">Actions</Button>}
        items={[
          { key: 'rename', label: 'Rename', onSelect: () => note(`rename, focus on ${document.activeElement?.textContent}`) },
          { key: 'off', label: 'Archive', disabled: true },
          { key: 'delete', label: 'Delete', tone: 'danger', onSelect: () => note('delete') },
        ]}
      />
      <Button variant="outline" onClick={() => setDrawer(true)}>
        Open panel
      </Button>
      <Modal
        open={modal}
        onClose={() => setModal(false)}
        title="Rename game"
        description="Players see the new name at once."
        footer={<Button onClick={() => setModal(false)}>Save</Button>}
      >
        <input
          data-autofocus
          aria-label="Game name"
          defaultValue="Moon Miner"
          className="h-10 w-full rounded-lg border border-border bg-transparent px-3"
        />
      </Modal>
      <SideDrawer open={drawer} onClose={() => setDrawer(false)} title="Details" mode="modal" storageKey="kit_gallery_drawer_width">
        <div className="flex flex-col gap-2 p-4">
          <input aria-label="Notes" className="h-10 rounded-lg border border-border bg-transparent px-3" />
          <Button variant="outline">Share</Button>
        </div>
      </SideDrawer>
      <ol data-testid="overlay-log" className="w-full text-xs text-fg-secondary">
        {log.map((line, i) => (
          <li key={i}>{line}</li>
        ))}
      </ol>
    </Surface>
  );
}
