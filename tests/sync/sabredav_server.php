<?php
// A SabreDAV server over a folder with basic auth and locks, for the sync tests: `php -S` runs it.
// DAV_ROOT, DAV_LOCKS, DAV_USER and DAV_PASSWORD come from the test. Files are written beside their
// place and renamed over it, as Nextcloud does, so a server stopped mid-write leaves the old file whole.
error_reporting(E_ALL & ~E_DEPRECATED & ~E_NOTICE & ~E_WARNING);
require_once 'Sabre/autoload.php';

function writeWhole($path, $data) {
    $part = dirname($path) . '/.' . basename($path) . '.part-' . getmypid();
    file_put_contents($part, $data);
    rename($part, $path);
    return '"' . md5_file($path) . '"';
}

class WholeFile extends \Sabre\DAV\FSExt\File {
    public function put($data) {
        return writeWhole($this->path, $data);
    }
}

class WholeDirectory extends \Sabre\DAV\FSExt\Directory {
    public function createFile($name, $data = null) {
        if ($name == '.' || $name == '..') throw new \Sabre\DAV\Exception\Forbidden('Permission denied to . and ..');
        return writeWhole($this->path . '/' . $name, $data);
    }
    public function getChild($name) {
        $node = parent::getChild($name);
        $path = $this->path . '/' . $name;
        return $node instanceof \Sabre\DAV\FSExt\Directory ? new WholeDirectory($path) : new WholeFile($path);
    }
}

class TestAuth extends \Sabre\DAV\Auth\Backend\AbstractBasic {
    protected function validateUserPass($user, $pass) {
        return hash_equals(getenv('DAV_USER'), (string)$user) && hash_equals(getenv('DAV_PASSWORD'), (string)$pass);
    }
}

$server = new \Sabre\DAV\Server(new WholeDirectory(getenv('DAV_ROOT')));
$server->setBaseUri('/');
$server->addPlugin(new \Sabre\DAV\Auth\Plugin(new TestAuth(), 'Dorvane test'));
$server->addPlugin(new \Sabre\DAV\Locks\Plugin(new \Sabre\DAV\Locks\Backend\File(getenv('DAV_LOCKS'))));
$server->exec();
